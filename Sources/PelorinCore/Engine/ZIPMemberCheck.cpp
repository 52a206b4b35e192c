/*
 * Checks the data of one ZIP member against the CRC-32 and size its fields state. Stored data is
 * summed as it is, and deflated data is inflated piece by piece into a small buffer and summed on
 * the way, so the content is not held in memory whole. Encrypted members and other compression
 * methods come back unchecked, which says nothing about their state.
 */
#include "PelorinCore/Engine/ZIPMemberCheck.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace pelorin::mediarepair {

namespace {

constexpr std::uint16_t encryptedFlag = 1;
constexpr std::uint16_t storedMethod = 0;
constexpr std::uint16_t deflatedMethod = 8;
constexpr int rawDeflate = -MAX_WBITS;  // no zlib header around the data
// zlib counts bytes in uInt, so longer data goes in several pieces: with a 32-bit uInt, 5 GiB
// become 4,294,967,295 and 1,073,741,825 bytes.
constexpr uInt largestPiece = std::numeric_limits<uInt>::max();

// Owns one zlib stream and is good for one member, as the stream is not reset. Copying is barred
// because two copies would end the same zlib state.
class Inflater {
public:
    Inflater() { ready_ = inflateInit2(&stream_, rawDeflate) == Z_OK; }
    ~Inflater() {
        if (ready_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates the whole stream; false when it is broken, ends before its last block or gives more
    // than `expected` bytes (the rest is not inflated).
    bool inflateAll(std::span<const std::uint8_t> data, std::uint64_t expected, std::uint32_t& crc,
                    std::uint64_t& size) {
        if (!ready_) return false;
        std::array<Bytef, 64 * 1024> out{};
        std::size_t given = 0;
        while (true) {
            // Refills only once zlib has used up the previous piece, since unread input would be
            // lost otherwise.
            if (stream_.avail_in == 0 && given < data.size()) {
                const auto piece = static_cast<uInt>(std::min<std::size_t>(data.size() - given, largestPiece));
                // The zlib field may be declared non-const, but inflate only reads the input.
                stream_.next_in = const_cast<Bytef*>(data.data() + given);
                stream_.avail_in = piece;
                given += piece;
            }
            stream_.next_out = out.data();
            stream_.avail_out = static_cast<uInt>(out.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            const auto produced = static_cast<uInt>(out.size() - stream_.avail_out);
            crc = static_cast<std::uint32_t>(::crc32(crc, out.data(), produced));
            size += produced;
            // Stops output that outgrows the stated size after at most one buffer too many.
            if (size > expected) return false;
            if (result == Z_STREAM_END) return true;
            // Z_BUF_ERROR only means that no progress was possible this time; the next test
            // decides whether input has run out.
            if (result != Z_OK && result != Z_BUF_ERROR) return false;
            if (produced == 0 && stream_.avail_in == 0 && given == data.size()) return false;  // cut short
        }
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

}  // namespace

MemberCheck checkMember(const MemberFields& fields, std::span<const std::uint8_t> data) {
    if ((fields.flags & encryptedFlag) != 0) return MemberCheck::unchecked;
    std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, nullptr, 0));
    std::uint64_t size = 0;
    if (fields.compression == storedMethod) {
        for (std::size_t at = 0; at < data.size();) {
            const auto piece = static_cast<uInt>(std::min<std::size_t>(data.size() - at, largestPiece));
            crc = static_cast<std::uint32_t>(::crc32(crc, data.data() + at, piece));
            at += piece;
        }
        size = data.size();
    } else if (fields.compression == deflatedMethod) {
        if (!Inflater().inflateAll(data, fields.uncompressedSize, crc, size)) return MemberCheck::damaged;
    } else {
        return MemberCheck::unchecked;
    }
    // An empty stored member leaves both values at 0 and is intact only if its fields say the
    // same.
    return crc == fields.crc32 && size == fields.uncompressedSize ? MemberCheck::intact : MemberCheck::damaged;
}

}  // namespace pelorin::mediarepair
