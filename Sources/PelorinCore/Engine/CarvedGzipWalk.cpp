#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t memberHeader = 10;
constexpr std::int64_t trailer = 8;
constexpr std::int64_t piece = 262'144;
// A cluster of zeros: cleared space, which no deflate stream holds.
constexpr std::int64_t zeroRun = 4096;
constexpr std::uint8_t headerCRC = 0x02;
constexpr std::uint8_t extraField = 0x04;
constexpr std::uint8_t fileName = 0x08;
constexpr std::uint8_t comment = 0x10;
constexpr std::uint8_t reservedFlags = 0xE0;

// Past the member header at `at`: three fixed bytes, flags that are all defined, a compression
// level (extra flags 0, 2 or 4) and a known system (0 to 13, or 255), then the optional fields the
// flags name. Nothing when no sound header stands there or it runs past the limit.
std::optional<std::int64_t> pastMemberHeader(const Walk& walk, std::int64_t at) {
    const auto bytes = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(at),
                                            std::min<std::int64_t>(walk.limit - at, 64 * 1024));
    if (!bytes || std::ssize(*bytes) < memberHeader) return std::nullopt;
    const auto& b = *bytes;
    const std::uint8_t flags = b[3];
    constexpr std::uint8_t lastKnownSystem = 13;
    if (b[0] != 0x1F || b[1] != 0x8B || b[2] != 0x08 || (flags & reservedFlags) != 0 ||
        (b[8] != 0 && b[8] != 2 && b[8] != 4) || (b[9] > lastKnownSystem && b[9] != 255)) {
        return std::nullopt;
    }
    std::size_t end = memberHeader;
    if ((flags & extraField) != 0) {
        if (end + 2 > b.size()) return std::nullopt;
        end += 2 + RawSourceReader::readUInt16LE(b, static_cast<std::int64_t>(end));
    }
    for (const std::uint8_t text : {fileName, comment}) {
        if ((flags & text) == 0) continue;
        const auto zero = std::find(b.begin() + static_cast<std::ptrdiff_t>(std::min(end, b.size())), b.end(), 0);
        if (zero == b.end()) return std::nullopt;
        end = static_cast<std::size_t>(zero - b.begin()) + 1;
    }
    if ((flags & headerCRC) != 0) end += 2;
    if (end > b.size()) return std::nullopt;
    return at + static_cast<std::int64_t>(end);
}

struct Member {
    std::int64_t end = 0;  // past the trailer, or where the data broke off
    bool whole = false;    // the data inflated to their end and the trailer's CRC and size agree
};

// Inflates the deflate data from `at` up to their last block and checks the trailer behind them.
// A cut member ends where its data stop inflating, or where cleared space begins in them.
Member inflateMember(const Walk& walk, std::int64_t at) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return {at, false};
    std::array<std::uint8_t, 65'536> out{};
    std::vector<std::uint8_t> scratch;
    std::uint32_t crc = crc32(0, nullptr, 0);
    std::int64_t fed = at;
    std::int64_t zeros = 0;
    int status = Z_OK;
    bool stop = false;
    while (status == Z_OK && !stop && fed < walk.limit) {
        auto bytes = walk.reads.view(walk.start + static_cast<std::uint64_t>(fed), std::min(piece, walk.limit - fed),
                                     scratch);
        if (bytes.empty()) break;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            zeros = bytes[i] == 0 ? zeros + 1 : 0;
            if (zeros == zeroRun) {
                // The stream's last bytes and its trailer may be zeros themselves.
                constexpr std::int64_t endOfData = 16;
                const std::int64_t runStart = static_cast<std::int64_t>(i) + 1 - zeroRun + endOfData;
                bytes = bytes.first(static_cast<std::size_t>(std::max<std::int64_t>(runStart, 0)));
                stop = true;
                break;
            }
        }
        stream.next_in = const_cast<Bytef*>(bytes.data());
        stream.avail_in = static_cast<uInt>(bytes.size());
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = inflate(&stream, Z_NO_FLUSH);
            crc = static_cast<std::uint32_t>(
                crc32(crc, out.data(), static_cast<uInt>(out.size() - stream.avail_out)));
        } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
        fed += std::ssize(bytes);
    }
    const std::int64_t dataEnd = at + static_cast<std::int64_t>(stream.total_in);
    const auto size = static_cast<std::uint32_t>(stream.total_out);
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return {dataEnd, false};
    const auto stated = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(dataEnd), trailer);
    if (dataEnd + trailer > walk.limit || !stated || std::ssize(*stated) < trailer) return {dataEnd, false};
    const bool agrees =
        RawSourceReader::readUInt32LE(*stated, 0) == crc && RawSourceReader::readUInt32LE(*stated, 4) == size;
    return {dataEnd + trailer, agrees};
}

}  // namespace

// One member: a header, deflate data that inflate to their end and a trailer whose CRC-32 and size
// agree with what they inflated to. A member right behind it may be the same stream's next one
// (`cat a.gz b.gz`) or another file that begins there; bytes cannot tell the two apart. Each
// member is taken as a file of its own, so that neither reading loses a file: the second is listed
// on its own rather than hidden inside the first, and `gzip -d` of the two in order gives what the
// whole stream gives.
std::optional<StructureEnd> walkGzip(const Walk& walk) {
    const auto dataAt = pastMemberHeader(walk, 0);
    if (!dataAt) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, *dataAt, false};
    const Member member = inflateMember(walk, *dataAt);
    if (!member.whole) return StructureEnd{std::max(member.end, *dataAt), *dataAt, false};
    return StructureEnd{member.end, member.end, true};
}

}  // namespace pelorin::CarvedStreamWalks
