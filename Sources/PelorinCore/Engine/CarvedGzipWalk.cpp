#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

#include "PelorinCore/Engine/CarveChainMemo.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t memberHeader = 10;
constexpr std::int64_t trailer = 8;
// Read in pieces that start small and double as the data go on: a member that soon joins another's
// blocks reads little.
constexpr std::int64_t firstPiece = 512;
constexpr std::int64_t largestPiece = 262'144;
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
std::optional<std::int64_t> pastMemberHeader(const Walk& walk, std::int64_t at, std::int64_t longest = 256) {
    const auto bytes = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(at),
                                            std::min<std::int64_t>(walk.limit - at, longest));
    if (!bytes || std::ssize(*bytes) < memberHeader) return std::nullopt;
    const auto& b = *bytes;
    // A header longer than the first read (a long name, a large extra field) is read again whole.
    constexpr std::int64_t largestHeader = 64 * 1024;
    const auto readWhole = [&] {
        return std::ssize(b) == longest && longest < largestHeader ? pastMemberHeader(walk, at, largestHeader)
                                                                    : std::nullopt;
    };
    const std::uint8_t flags = b[3];
    constexpr std::uint8_t lastKnownSystem = 13;
    if (b[0] != 0x1F || b[1] != 0x8B || b[2] != 0x08 || (flags & reservedFlags) != 0 ||
        (b[8] != 0 && b[8] != 2 && b[8] != 4) || (b[9] > lastKnownSystem && b[9] != 255)) {
        return std::nullopt;
    }
    std::size_t end = memberHeader;
    if ((flags & extraField) != 0) {
        if (end + 2 > b.size()) return readWhole();
        end += 2 + RawSourceReader::readUInt16LE(b, static_cast<std::int64_t>(end));
    }
    for (const std::uint8_t text : {fileName, comment}) {
        if ((flags & text) == 0) continue;
        const auto zero = std::find(b.begin() + static_cast<std::ptrdiff_t>(std::min(end, b.size())), b.end(), 0);
        if (zero == b.end()) return readWhole();
        end = static_cast<std::size_t>(zero - b.begin()) + 1;
    }
    if ((flags & headerCRC) != 0) end += 2;
    if (end > b.size()) return readWhole();
    return at + static_cast<std::int64_t>(end);
}

struct Member {
    std::int64_t end = 0;  // past the trailer, or where the data broke off
    bool whole = false;    // the data inflated to their end and the trailer's CRC and size agree
};

// A member's inflation, block by block, from `at`: a crafted medium can put a member header every
// few KiB whose data all lead into one chain of stored blocks, which each member would inflate to
// the medium's end again. Where a member's blocks reach a block another member's inflation stood
// on, it stops there and takes that one's end: from the same bit the same blocks follow, but what
// they inflate to, and so the trailer's CRC, is that member's, and checks nothing here.
class Inflation {
public:
    Inflation(const Walk& walk, std::int64_t at)
        : walk_(walk),
          at_(at),
          origin_(walk.start + static_cast<std::uint64_t>(at)),
          trail_(walk.reads.chains(), chain) {}

    Member run() {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return {at_, false};
        Member member = inflateData(stream);
        inflateEnd(&stream);
        return member;
    }

private:
    static constexpr auto chain = CarveChainMemo::Chain::deflateBlocks;

    // At the block that begins `bit` bits into the source: whether this member's own inflation goes on.
    bool arrive(std::uint64_t bit) {
        const auto known = trail_.goOnFrom(bit, (walk_.start + walk_.limit) * 8);
        if (known && known->origin != origin_) {
            joined_ = known;
            return false;
        }
        trail_.pass(bit);
        return true;
    }

    // Inflates the deflate data up to their last block and checks the trailer behind them. A cut
    // member ends where its data stop inflating, or where cleared space begins in them.
    Member inflateData(z_stream& stream) {
        std::array<std::uint8_t, 65'536> out{};
        std::vector<std::uint8_t> scratch;
        std::uint32_t crc = crc32(0, nullptr, 0);
        std::int64_t fed = at_;
        std::int64_t zeros = 0;
        int status = Z_OK;
        bool stop = !arrive(origin_ * 8);
        for (std::int64_t piece = firstPiece; status == Z_OK && !stop && fed < walk_.limit;
             piece = std::min(2 * piece, largestPiece)) {
            auto bytes = walk_.reads.view(walk_.start + static_cast<std::uint64_t>(fed),
                                          std::min(piece, walk_.limit - fed), scratch);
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
                status = ::inflate(&stream, Z_BLOCK);
                crc = static_cast<std::uint32_t>(
                    crc32(crc, out.data(), static_cast<uInt>(out.size() - stream.avail_out)));
                constexpr int endOfBlock = 128;
                if (status == Z_OK && (stream.data_type & endOfBlock) != 0 &&
                    !arrive((origin_ + stream.total_in) * 8 - static_cast<std::uint64_t>(stream.data_type & 7))) {
                    stop = true;
                    break;
                }
            } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
            fed += std::ssize(bytes);
        }
        if (joined_) {
            trail_.stop(*joined_);
            return joinedEnd();
        }
        const std::int64_t dataEnd = at_ + static_cast<std::int64_t>(stream.total_in);
        // Where the data ended, broke off or met cleared space, the same blocks end the same way for
        // any member that reaches them. Where they ran to the limit (the largest member there is),
        // a later member that joins them ends there too, short of its own limit, rather than
        // inflating the whole stretch again: on a medium of such members that would be each one's.
        const bool ended = status == Z_STREAM_END;
        trail_.stop({.at = (walk_.start + static_cast<std::uint64_t>(dataEnd)) * 8,
                     .marks = static_cast<std::uint8_t>(ended ? 1 : 0),
                     .origin = origin_});
        if (!ended) return {dataEnd, false};
        const auto stated = walk_.reads.readBytes(walk_.start + static_cast<std::uint64_t>(dataEnd), trailer);
        if (dataEnd + trailer > walk_.limit || !stated || std::ssize(*stated) < trailer) return {dataEnd, false};
        const auto size = static_cast<std::uint32_t>(stream.total_out);
        const bool agrees =
            RawSourceReader::readUInt32LE(*stated, 0) == crc && RawSourceReader::readUInt32LE(*stated, 4) == size;
        return {dataEnd + trailer, agrees};
    }

    // Where the member whose blocks this one joined ended: its trailer, if any, is not this one's.
    Member joinedEnd() const {
        const auto dataEnd = static_cast<std::int64_t>(joined_->at / 8 - walk_.start);
        const bool ended = (joined_->marks & 1) != 0;
        return {ended && dataEnd + trailer <= walk_.limit ? dataEnd + trailer : dataEnd, false};
    }

    const Walk& walk_;
    std::int64_t at_;
    std::uint64_t origin_;
    CarveChainMemo::Trail trail_;
    std::optional<CarveChainMemo::Stop> joined_;
};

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
    const Member member = Inflation(walk, *dataAt).run();
    if (!member.whole) return StructureEnd{std::max(member.end, *dataAt), *dataAt, false};
    return StructureEnd{member.end, member.end, true};
}

}  // namespace pelorin::CarvedStreamWalks
