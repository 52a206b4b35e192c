/*
 * Decodes an LZFSE stream block by block into one growing vector. lzfseDecode reads a block's
 * magic number and picks the path: raw bytes are copied, while the other kinds have their header
 * parsed here and their payload passed to the block decoders. Both entropy-coded header layouts
 * are brought into the same FseBlockHeader, so a single decoder serves them. All input goes
 * through Reader, whose take checks the bounds, so a stream that ends early throws
 * LzfseDecodeError.
 */
#include "VyraKit/System/LzfseDecoder.hpp"

#include "VyraKit/System/LzfseBlocks.hpp"

namespace vyra {
namespace {

using lzfse::FseBlockHeader;

// The bytes are in little-endian order, so 'b' is the lowest and the tag the highest: magic('-')
// is 0x2D787662, matching what Reader::u32 returns.
constexpr std::uint32_t magic(char tag) {
    return 0x00787662u | (static_cast<std::uint32_t>(static_cast<unsigned char>(tag)) << 24);  // "bvx" + tag
}

constexpr std::uint32_t kEndOfStream = magic('$');
constexpr std::uint32_t kRaw = magic('-');
constexpr std::uint32_t kLzvn = magic('n');
constexpr std::uint32_t kFseV1 = magic('1');
constexpr std::uint32_t kFseV2 = magic('2');

// The first layout stores every field at full width, padded to a multiple of four bytes.
constexpr std::size_t kV1HeaderSize = 772;
// Counts the four magic bytes, the raw size and three 64-bit words: 4 + 4 + 24.
constexpr std::size_t kV2FixedHeaderSize = 32;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::span<const std::uint8_t> take(std::size_t count) {
        // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + count could
        // overflow for a huge count.
        if (count > bytes_.size() - pos_) throw LzfseDecodeError("LZFSE stream is truncated");
        const auto out = bytes_.subspan(pos_, count);
        pos_ += count;
        return out;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(little(take(2))); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(little(take(4))); }
    std::uint64_t u64() { return little(take(8)); }

private:
    static std::uint64_t little(std::span<const std::uint8_t> bytes) {
        std::uint64_t value = 0;
        // Goes from the last byte to the first, so the first byte ends up lowest whatever the
        // host's byte order: 34 12 gives 0x1234.
        for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Cuts width bits out of packed, starting at bit offset: field(0x1234, 4, 8) is 0x23. The mask is
// built in 64 bits so that a width of 32 works.
std::uint32_t field(std::uint64_t packed, unsigned offset, unsigned width) {
    return static_cast<std::uint32_t>((packed >> offset) & ((std::uint64_t{1} << width) - 1));
}

// One frequency of the compact header: a prefix code read from the low bits of `bits`.
std::uint16_t frequencyValue(std::uint32_t bits, unsigned& length) {
    // Indexed by the low five bits. Codes shorter than five bits fill every slot that ends in
    // them, so the bits above a code do not matter: slots 1, 9, 17 and 25 all mean length 3, value
    // 2.
    static constexpr std::uint8_t kLengths[32] = {2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14,
                                                  2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14};
    static constexpr std::uint8_t kValues[32] = {0, 2, 1, 4, 0, 3, 1, 0, 0, 2, 1, 5, 0, 3, 1, 0,
                                                 0, 2, 1, 6, 0, 3, 1, 0, 0, 2, 1, 7, 0, 3, 1, 0};
    const std::uint32_t low = bits & 31;
    length = kLengths[low];
    // Four prefix bits are followed by four value bits, covering 8 to 23: 0x57 gives 8 + 5 = 13.
    // The 14-bit form below has ten value bits and covers 24 to 1047.
    if (length == 8) return static_cast<std::uint16_t>(8 + ((bits >> 4) & 0xF));
    if (length == 14) return static_cast<std::uint16_t>(24 + ((bits >> 4) & 0x3FF));
    return kValues[low];
}

void readFrequencies(std::span<const std::uint8_t> bytes, FseBlockHeader& header) {
    // The tables are packed back to back without separators, so this order is part of the format.
    std::uint16_t* const tables[] = {header.lFreq.data(), header.mFreq.data(), header.dFreq.data(),
                                     header.literalFreq.data()};
    const std::size_t sizes[] = {header.lFreq.size(), header.mFreq.size(), header.dFreq.size(),
                                 header.literalFreq.size()};
    std::size_t pos = 0;
    std::uint32_t accumulator = 0;
    unsigned available = 0;
    for (std::size_t t = 0; t < 4; ++t) {
        for (std::size_t i = 0; i < sizes[t]; ++i) {
            // Refilling while a whole byte fits leaves at least 25 bits as long as input remains,
            // enough for the longest code of 14.
            while (pos < bytes.size() && available + 8 <= 32) {
                accumulator |= static_cast<std::uint32_t>(bytes[pos++]) << available;
                available += 8;
            }
            unsigned length = 0;
            tables[t][i] = frequencyValue(accumulator, length);
            // Past the end of the input the missing bits read as zeros, so a code is accepted only
            // if all its bits were really there.
            if (length > available) throw LzfseDecodeError("LZFSE frequency table is truncated");
            accumulator >>= length;
            available -= length;
        }
    }
    // Up to seven leftover bits are padding of the last byte; a whole unused byte means the header
    // size does not match the tables.
    if (available >= 8 || pos != bytes.size()) throw LzfseDecodeError("LZFSE frequency table has a wrong size");
}

FseBlockHeader readV2Header(Reader& reader, std::size_t& payloadBytes) {
    FseBlockHeader header;
    header.rawBytes = reader.u32();
    const std::uint64_t v0 = reader.u64();
    const std::uint64_t v1 = reader.u64();
    const std::uint64_t v2 = reader.u64();
    header.literalCount = field(v0, 0, 20);
    header.literalPayloadBytes = field(v0, 20, 20);
    header.matchCount = field(v0, 40, 20);
    // The stored three bits 0 to 7 stand for −7 to 0, so 5 means −2.
    header.literalBits = static_cast<std::int32_t>(field(v0, 60, 3)) - 7;
    for (unsigned i = 0; i < 4; ++i) header.literalState[i] = static_cast<std::uint16_t>(field(v1, 10 * i, 10));
    header.lmdPayloadBytes = field(v1, 40, 20);
    header.lmdBits = static_cast<std::int32_t>(field(v1, 60, 3)) - 7;
    const std::uint32_t headerSize = field(v2, 0, 32);
    header.lState = static_cast<std::uint16_t>(field(v2, 32, 10));
    header.mState = static_cast<std::uint16_t>(field(v2, 42, 10));
    header.dState = static_cast<std::uint16_t>(field(v2, 52, 10));
    // headerSize includes the fixed part, magic number too. Without this check the subtraction
    // below would wrap to a huge count.
    if (headerSize < kV2FixedHeaderSize) throw LzfseDecodeError("LZFSE block header is too short");
    readFrequencies(reader.take(headerSize - kV2FixedHeaderSize), header);
    payloadBytes = std::size_t{header.literalPayloadBytes} + header.lmdPayloadBytes;
    return header;
}

FseBlockHeader readV1Header(Reader& reader, std::size_t& payloadBytes) {
    FseBlockHeader header;
    header.rawBytes = reader.u32();
    const std::uint32_t totalPayload = reader.u32();
    header.literalCount = reader.u32();
    header.matchCount = reader.u32();
    header.literalPayloadBytes = reader.u32();
    header.lmdPayloadBytes = reader.u32();
    header.literalBits = static_cast<std::int32_t>(reader.u32());
    for (auto& state : header.literalState) state = reader.u16();
    header.lmdBits = static_cast<std::int32_t>(reader.u32());
    header.lState = reader.u16();
    header.mState = reader.u16();
    header.dState = reader.u16();
    for (auto& f : header.lFreq) f = reader.u16();
    for (auto& f : header.mFreq) f = reader.u16();
    for (auto& f : header.dFreq) f = reader.u16();
    for (auto& f : header.literalFreq) f = reader.u16();
    // The fields take 770 bytes: 50 up to dState, counting the magic number already read, and 720
    // for the 360 frequencies. Two bytes of padding remain.
    reader.take(kV1HeaderSize - 770);  // tail padding of the fixed layout
    payloadBytes = std::size_t{header.literalPayloadBytes} + header.lmdPayloadBytes;
    // The total is stored separately from its two parts, and the parts decide how the payload is
    // split, so they must add up to it.
    if (payloadBytes != totalPayload) throw LzfseDecodeError("LZFSE block payload sizes disagree");
    return header;
}

}  // namespace

std::vector<std::uint8_t> lzfseDecode(std::span<const std::uint8_t> stream) {
    std::vector<std::uint8_t> out;
    Reader reader(stream);
    for (;;) {
        const std::uint32_t blockMagic = reader.u32();
        // Only the end marker leads to a normal return, so an empty stream or one without the
        // marker throws. Bytes after it are not looked at.
        if (blockMagic == kEndOfStream) return out;
        if (blockMagic == kRaw) {
            const std::uint32_t rawBytes = reader.u32();
            const auto bytes = reader.take(rawBytes);
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else if (blockMagic == kLzvn) {
            const std::uint32_t rawBytes = reader.u32();
            const std::uint32_t payloadBytes = reader.u32();
            lzfse::decodeLzvnBlock(reader.take(payloadBytes), rawBytes, out);
        } else if (blockMagic == kFseV1 || blockMagic == kFseV2) {
            std::size_t payloadBytes = 0;
            // The header has to be read in full first: it sets payloadBytes and leaves the reader
            // at the start of the payload.
            const FseBlockHeader header =
                blockMagic == kFseV1 ? readV1Header(reader, payloadBytes) : readV2Header(reader, payloadBytes);
            lzfse::decodeFseBlock(header, reader.take(payloadBytes), out);
        } else {
            throw LzfseDecodeError("unknown LZFSE block");
        }
    }
}

}  // namespace vyra
