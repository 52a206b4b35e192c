#include <span>

#include "PelorinCore/Engine/CarveChainMemo.hpp"
#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/FormatChecksums.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/SevenBitInteger.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t startHeader = 32;
constexpr std::int64_t rar5Signature = 8;
constexpr std::uint64_t rarEndOfArchive = 5;
constexpr std::uint64_t rarExtraArea = 0x01;
constexpr std::uint64_t rarDataArea = 0x02;
constexpr std::int64_t largestRARHeader = 2 * 1024 * 1024;
constexpr std::int64_t rar4Marker = 7;
constexpr std::int64_t rar4BlockHead = 7;
constexpr std::uint8_t rar4ArchiveHeader = 0x73;
constexpr std::uint8_t rar4FileHeader = 0x74;
constexpr std::uint8_t rar4Service = 0x7A;
constexpr std::uint8_t rar4EndOfArchive = 0x7B;
constexpr std::uint16_t rar4LongBlock = 0x8000;
constexpr std::uint16_t rar4LargeFile = 0x0100;
constexpr std::int64_t rar4HighPackSizeAt = 32;

// The variable-length integer at `at` of `bytes` (which moves past it); nothing past ten bytes.
std::optional<std::uint64_t> varIntAt(std::span<const std::uint8_t> bytes, std::size_t& at) {
    return sevenBitIntegerAt(bytes, at, 10);
}

// A walk's steps along an archive's chain of blocks: it goes on at once from where an earlier walk
// that stood on the same block stopped, and leaves its own trail for later walks.
class ChainSteps {
public:
    ChainSteps(const Walk& walk, CarveChainMemo::Chain chain)
        : walk_(walk), chain_(chain), trail_(walk.reads.chains(), chain) {}

    // Before the block at `at` (past the first) is read: `at` and `vouched` may move on.
    void arrive(std::int64_t& at, std::int64_t& vouched) {
        const auto known = trail_.goOnFrom(absolute(at), absolute(walk_.limit));
        if (known) {
            at = static_cast<std::int64_t>(known->at - walk_.start);
            vouched = static_cast<std::int64_t>(known->vouched - walk_.start);
        }
        trail_.pass(absolute(at));
        node_ = at;
        vouchedBefore_ = vouched;
    }

    // The walk ends at the block it arrived at last.
    StructureEnd stop(StructureEnd end) {
        trail_.stop({absolute(node_), absolute(vouchedBefore_)});
        return end;
    }

private:
    std::uint64_t absolute(std::int64_t at) const { return walk_.start + static_cast<std::uint64_t>(at); }

    const Walk& walk_;
    CarveChainMemo::Chain chain_;
    CarveChainMemo::Trail trail_;
    std::int64_t node_ = 0;
    std::int64_t vouchedBefore_ = 0;
};

}  // namespace

// The start header, checked by its CRC-32, names where the archive's own header lies behind the
// packed streams, how long it is and its CRC-32: a header that checks out there ends the archive.
std::optional<StructureEnd> walk7z(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto head = cursor.bytes(0, startHeader);
    if (!head || (*head)[6] != 0) return std::nullopt;
    const std::span<const std::uint8_t> bytes(*head);
    if (FormatChecksums::crc32(bytes.subspan(12)) != RawSourceReader::readUInt32LE(*head, 8)) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, startHeader, false};
    const std::uint64_t offset = RawSourceReader::readUInt64LE(*head, 12);
    const std::uint64_t size = RawSourceReader::readUInt64LE(*head, 20);
    const auto room = static_cast<std::uint64_t>(walk.limit - startHeader);
    if (offset > room || size > room - offset) return StructureEnd{walk.limit, startHeader, false};
    const std::int64_t end = startHeader + static_cast<std::int64_t>(offset + size);
    // Through the source's checksum memo: archives whose start headers all name one stretch hash it once.
    const auto crc =
        walk.reads.crc32(walk.start + static_cast<std::uint64_t>(end) - size, static_cast<std::int64_t>(size));
    if (!crc || *crc != RawSourceReader::readUInt32LE(*head, 28)) {
        return StructureEnd{end, startHeader, false};
    }
    return StructureEnd{end, end, true};
}

namespace {

// The older layout ("Rar!" 1A 07 00, itself a block of seven bytes): blocks, each a header whose
// CRC-16 (the low half of a CRC-32 over the header past it) covers its type, flags and size, and
// data of the size the header adds (a file's packed size, in 64 bits where the header says so),
// from the archive header up to the end-of-archive block.
std::optional<StructureEnd> walkRAR4(const Walk& walk, CarvedByteCursor& cursor) {
    std::int64_t at = rar4Marker;
    std::int64_t vouched = at;
    ChainSteps steps(walk, CarveChainMemo::Chain::rar4);
    for (bool first = true;; first = false) {
        if (!first) steps.arrive(at, vouched);
        const auto prefix = cursor.bytes(at, rar4BlockHead);
        const std::int64_t size = prefix ? RawSourceReader::readUInt16LE(*prefix, 5) : 0;
        const std::uint8_t type = prefix ? (*prefix)[2] : 0;
        const auto block = size >= rar4BlockHead ? cursor.bytes(at, size) : std::nullopt;
        const bool sound = block && type >= rar4ArchiveHeader && type <= rar4EndOfArchive &&
                           (!first || type == rar4ArchiveHeader) &&
                           (FormatChecksums::crc32(std::span<const std::uint8_t>(*block).subspan(2)) & 0xFFFF) ==
                               RawSourceReader::readUInt16LE(*block, 0);
        if (!sound) {
            if (first) return std::nullopt;
            return steps.stop({walk.limit, vouched, false});
        }
        if (walk.headerOnly) return StructureEnd{walk.limit, at + size, false};
        const std::uint16_t flags = RawSourceReader::readUInt16LE(*block, 3);
        const bool packed = type == rar4FileHeader || type == rar4Service;
        std::uint64_t data = 0;
        if ((packed || (flags & rar4LongBlock) != 0) && size >= rar4BlockHead + 4) {
            data = RawSourceReader::readUInt32LE(*block, rar4BlockHead);
        }
        if (packed && (flags & rar4LargeFile) != 0 && size >= rar4HighPackSizeAt + 4) {
            data |= std::uint64_t{RawSourceReader::readUInt32LE(*block, rar4HighPackSizeAt)} << 32;
        }
        vouched = at + size;
        if (data > static_cast<std::uint64_t>(walk.limit - vouched)) return steps.stop({walk.limit, vouched, false});
        at = vouched + static_cast<std::int64_t>(data);
        if (type == rar4EndOfArchive) return steps.stop({at, at, true});
    }
}

}  // namespace

// Blocks from the signature on, each a CRC-32 over its header, the header's size and type, and
// data of the size the header states, up to the end-of-archive block; the older layout by its own
// chain.
std::optional<StructureEnd> walkRAR(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto signature = cursor.bytes(0, rar5Signature);
    if (!signature) return std::nullopt;
    if ((*signature)[6] == 0x00) return walkRAR4(walk, cursor);
    if ((*signature)[6] != 0x01 || (*signature)[7] != 0x00) return std::nullopt;
    // A block's data are vouched for by the sound header of the block behind them.
    std::int64_t at = rar5Signature;
    std::int64_t vouched = rar5Signature;
    bool first = true;
    ChainSteps steps(walk, CarveChainMemo::Chain::rar5);
    for (;;) {
        if (!first) steps.arrive(at, vouched);
        const auto prefix = cursor.bytes(at, std::min<std::int64_t>(7, walk.limit - at));
        std::size_t read = 4;
        const auto size = prefix ? varIntAt(*prefix, read) : std::nullopt;
        if (!size || *size == 0 || *size > largestRARHeader) {
            if (first) return std::nullopt;
            return steps.stop({walk.limit, vouched, false});
        }
        const auto block = cursor.bytes(at, static_cast<std::int64_t>(read + *size));
        if (!block) return first ? std::nullopt : std::optional(steps.stop({walk.limit, vouched, false}));
        const std::span<const std::uint8_t> bytes(*block);
        if (FormatChecksums::crc32(bytes.subspan(4)) != RawSourceReader::readUInt32LE(*block, 0)) {
            if (first) return std::nullopt;
            return steps.stop({walk.limit, vouched, false});
        }
        if (first && walk.headerOnly) return StructureEnd{walk.limit, at, false};
        first = false;
        const auto type = varIntAt(bytes, read);
        const auto flags = varIntAt(bytes, read);
        std::uint64_t data = 0;
        if (flags && (*flags & rarExtraArea) != 0) varIntAt(bytes, read);
        if (flags && (*flags & rarDataArea) != 0) data = varIntAt(bytes, read).value_or(0);
        const std::int64_t next = at + std::ssize(bytes) + static_cast<std::int64_t>(data);
        vouched = at + std::ssize(bytes);
        if (type == rarEndOfArchive) return steps.stop({next, next, true});
        if (!type || !flags || data > static_cast<std::uint64_t>(walk.limit) || next > walk.limit) {
            return steps.stop({walk.limit, vouched, false});
        }
        at = next;
    }
}

}  // namespace pelorin::CarvedStreamWalks
