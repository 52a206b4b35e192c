#include <algorithm>
#include <span>
#include <vector>

#include "PelorinCore/Engine/CarveChainMemo.hpp"
#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/FormatChecksums.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/SevenBitInteger.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t streamHeader = 12;
constexpr std::int64_t streamFooter = 12;
constexpr std::int64_t crcLength = 4;
constexpr std::uint64_t lzma2Filter = 0x21;

// The multibyte integer at `at` (which moves past it); nothing when it runs on past nine bytes.
std::optional<std::uint64_t> integerAt(std::span<const std::uint8_t> bytes, std::size_t& at) {
    return sevenBitIntegerAt(bytes, at, 9);
}

bool crcMatches(std::span<const std::uint8_t> bytes) {
    const auto body = bytes.first(bytes.size() - crcLength);
    const Bytes stated(bytes.end() - crcLength, bytes.end());
    return FormatChecksums::crc32(body) == RawSourceReader::readUInt32LE(stated, 0);
}

// The size of a stream's integrity check, by its type in the stream flags.
std::int64_t checkLength(std::uint8_t type) { return type == 0 ? 0 : std::int64_t{4} << ((type - 1) / 3); }

struct BlockHeader {
    std::int64_t length = 0;
    std::optional<std::uint64_t> compressedSize;
    bool endsInLZMA2 = false;
};

// The block header at `at`, checked by its CRC-32; nothing when there is none (a zero byte there
// opens the index instead).
std::optional<BlockHeader> blockHeaderAt(CarvedByteCursor& cursor, std::int64_t at) {
    const auto first = cursor.at(at);
    if (!first || *first == 0) return std::nullopt;
    const std::int64_t length = (std::int64_t{*first} + 1) * 4;
    const auto bytes = cursor.bytes(at, length);
    if (!bytes || !crcMatches(*bytes)) return std::nullopt;
    const std::uint8_t flags = (*bytes)[1];
    if ((flags & 0x3C) != 0) return std::nullopt;
    const std::span<const std::uint8_t> body(bytes->data(), bytes->size() - crcLength);
    std::size_t read = 2;
    BlockHeader header{length, std::nullopt, false};
    if ((flags & 0x40) != 0) {
        header.compressedSize = integerAt(body, read);
        if (!header.compressedSize || *header.compressedSize == 0) return std::nullopt;
    }
    if ((flags & 0x80) != 0 && !integerAt(body, read)) return std::nullopt;
    std::uint64_t filter = 0;
    for (int filters = (flags & 0x03) + 1; filters > 0; --filters) {
        const auto id = integerAt(body, read);
        const auto propertiesLength = integerAt(body, read);
        if (!id || !propertiesLength || *propertiesLength > body.size() - read) return std::nullopt;
        read += static_cast<std::size_t>(*propertiesLength);
        filter = *id;
    }
    header.endsInLZMA2 = filter == lzma2Filter;
    return header;
}

struct Chunks {
    // Past the end marker, or where the chain broke: past the last chunk that fits the limit.
    std::int64_t reach = 0;
    bool ended = false;
};

// The LZMA2 chunks from `at` to the end marker. Every chunk states its size, so this reads a few
// bytes a chunk. Past the first chunk the chain goes the same way whatever stream it is in, so a
// walk that reaches a chunk an earlier walk stood on goes on from where that one stopped.
Chunks walkLZMA2Chunks(const Walk& walk, CarvedByteCursor& cursor, std::int64_t at) {
    constexpr auto chain = CarveChainMemo::Chain::lzma2Chunks;
    const auto absolute = [&](std::int64_t offset) { return walk.start + static_cast<std::uint64_t>(offset); };
    CarveChainMemo::Trail trail(walk.reads.chains(), chain);
    const auto stop = [&](Chunks chunks) {
        trail.stop({.at = absolute(at)});
        return chunks;
    };
    for (bool first = true;; first = false) {
        if (!first) {
            while (const auto known = trail.goOnFrom(absolute(at), absolute(cursor.limit()))) {
                at = static_cast<std::int64_t>(known->at - walk.start);
            }
            trail.pass(absolute(at));
        }
        const auto control = cursor.at(at);
        if (!control) return stop({at, false});
        if (*control == 0x00) return stop({at + 1, true});
        // The first chunk resets the dictionary; an LZMA chunk that resets its state names its
        // properties (lc + lp at most 4).
        if ((*control >= 0x03 && *control < 0x80) || (first && *control != 0x01 && *control < 0xE0)) {
            return stop({at, false});
        }
        const bool compressed = *control >= 0x80;
        const bool namesProperties = *control >= 0xC0;
        const std::int64_t headerLength = compressed ? (namesProperties ? 6 : 5) : 3;
        // Byte by byte from the cursor's piece: a read for each chunk would cost more than the walk.
        std::uint8_t h[6] = {};
        for (std::int64_t i = 0; i < headerLength; ++i) {
            const auto byte = cursor.at(at + i);
            if (!byte) return stop({at, false});
            h[i] = *byte;
        }
        if (namesProperties && (h[5] >= 9 * 5 * 5 || h[5] % 9 + h[5] / 9 % 5 > 4)) return stop({at, false});
        const std::int64_t dataLength = compressed ? (h[3] << 8 | h[4]) + 1 : (h[1] << 8 | h[2]) + 1;
        if (at + headerLength + dataLength > cursor.limit()) return stop({at, false});
        at += headerLength + dataLength;
    }
}

// The index at `at` and the footer behind it: whether they list exactly the blocks walked (their
// unpadded sizes) and repeat the stream's flags. Gives the stream's end.
std::optional<std::int64_t> endAfterIndex(CarvedByteCursor& cursor, std::int64_t at, const Bytes& streamFlags,
                                          const std::vector<std::uint64_t>& blocks) {
    // An indicator byte, the count, two integers of at most nine bytes a block, padding and the CRC.
    constexpr std::int64_t integer = 9;
    const std::int64_t longest = 1 + integer + 2 * integer * std::ssize(blocks) + 3 + crcLength;
    const auto bytes = cursor.bytes(at, std::min(longest, cursor.limit() - at));
    if (!bytes || bytes->size() < 8 || (*bytes)[0] != 0) return std::nullopt;
    const std::span<const std::uint8_t> index(*bytes);
    std::size_t read = 1;
    const auto count = integerAt(index, read);
    if (!count || *count != blocks.size()) return std::nullopt;
    for (const std::uint64_t unpadded : blocks) {
        const auto listed = integerAt(index, read);
        if (!listed || *listed != unpadded || !integerAt(index, read)) return std::nullopt;
    }
    const std::size_t indexLength = (read + 3) / 4 * 4 + crcLength;
    if (indexLength > index.size()) return std::nullopt;
    const auto padding = index.subspan(read, indexLength - crcLength - read);
    if (!std::ranges::all_of(padding, [](std::uint8_t byte) { return byte == 0; }) ||
        !crcMatches(index.first(indexLength))) {
        return std::nullopt;
    }
    const std::int64_t footerAt = at + static_cast<std::int64_t>(indexLength);
    const auto footer = cursor.bytes(footerAt, streamFooter);
    if (!footer || (*footer)[10] != 'Y' || (*footer)[11] != 'Z' || (*footer)[8] != streamFlags[0] ||
        (*footer)[9] != streamFlags[1] ||
        FormatChecksums::crc32(std::span(*footer).subspan(4, 6)) != RawSourceReader::readUInt32LE(*footer, 0) ||
        (std::int64_t{RawSourceReader::readUInt32LE(*footer, 4)} + 1) * 4 != static_cast<std::int64_t>(indexLength)) {
        return std::nullopt;
    }
    return footerAt + streamFooter;
}

}  // namespace

// An XZ stream: a header with its flags under a CRC-32, blocks, an index listing the blocks'
// sizes, and a footer that repeats the flags and gives the index's size. Each block has a header
// under a CRC-32, LZMA2 data made of chunks that state their sizes, padding and the check of its
// content. The walk follows that structure to the end, so its cost grows with the number of
// chunks, not with the bytes. The stream is vouched for once its index lists every block walked
// and its footer checks out; before that, up to the header of the last block reached, since only
// a sound header vouches for where the block before it ended.
std::optional<StructureEnd> walkXZ(const Walk& walk) {
    const auto header = walk.reads.readBytes(walk.start, streamHeader);
    if (!header || std::ssize(*header) != streamHeader || (*header)[6] != 0 || (*header)[7] > 0x0F) {
        return std::nullopt;
    }
    if (FormatChecksums::crc32(std::span(*header).subspan(6, 2)) != RawSourceReader::readUInt32LE(*header, 8)) {
        return std::nullopt;
    }
    if (walk.headerOnly) return StructureEnd{walk.limit, streamHeader, false};

    const Bytes streamFlags{(*header)[6], (*header)[7]};
    const std::int64_t check = checkLength(streamFlags[1]);
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    std::vector<std::uint64_t> blocks;
    std::int64_t at = streamHeader;
    std::int64_t vouched = streamHeader;
    for (;;) {
        const auto block = blockHeaderAt(cursor, at);
        if (!block) break;
        const std::int64_t data = at + block->length;
        vouched = data;
        const Chunks chunks = block->endsInLZMA2 ? walkLZMA2Chunks(walk, cursor, data) : Chunks{data, false};
        if (block->compressedSize &&
            (!chunks.ended || chunks.reach - data != static_cast<std::int64_t>(*block->compressedSize))) {
            return StructureEnd{chunks.reach, vouched, false};
        }
        // Cut inside the block: what survived of it reaches as far as its chunks chain.
        if (!chunks.ended) return StructureEnd{chunks.reach, vouched, false};
        const std::int64_t end = (chunks.reach + 3) / 4 * 4 + check;
        if (end > walk.limit) return StructureEnd{chunks.reach, vouched, false};
        blocks.push_back(static_cast<std::uint64_t>(block->length + (chunks.reach - data) + check));
        at = end;
    }
    if (const auto end = endAfterIndex(cursor, at, streamFlags, blocks)) return StructureEnd{*end, *end, true};
    return StructureEnd{std::max(at, vouched), vouched, false};
}

}  // namespace pelorin::CarvedStreamWalks
