/*
 * Separates live directory entries from the remains of deleted ones and passes both on through
 * callbacks. The outer loop follows the stored record lengths from one live record to the next;
 * the inner loop probes the slack behind a live name, where leftover bytes need not be a record at
 * all, so a candidate has to pass several checks before it is reported. No state outlives a call:
 * results leave only through the three visitors, in the order they are met.
 */
#include <algorithm>

#include "PelorinCore/Engine/DeletedEntryScan.hpp"
#include "PelorinCore/Engine/Ext4DeletedEntryScanner.hpp"
#include "PelorinCore/Engine/Ext4Inode.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"

namespace pelorin::Ext4DeletedEntryScanner {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t recordHeaderLength = 8;
constexpr std::uint8_t directoryFileType = 2;

struct RecordHeader {
    std::uint32_t inode;
    std::uint16_t recordLength;
    std::uint8_t nameLength;
    std::uint8_t fileType;
};

// The caller must make sure that eight bytes are left at `at`, since the last two fields are
// indexed without a check. Both loops below test this first.
RecordHeader headerAt(Bytes block, std::size_t at) {
    const auto offset = static_cast<std::int64_t>(at);
    return {RawSourceReader::readUInt32LE(block, offset), RawSourceReader::readUInt16LE(block, offset + 4),
            block[at + 6], block[at + 7]};
}

// Records are padded to four bytes.
std::size_t paddedLength(std::size_t nameLength) { return (recordHeaderLength + nameLength + 3) / 4 * 4; }

bool isDotName(const std::string& name) { return name == "." || name == ".."; }

// A deleted record's name survives only in part when a later record overwrote it; one that is
// not a plain file name is taken for leftover bytes.
bool isPlausibleName(Bytes name) {
    const bool plain =
        std::ranges::none_of(name, [](std::uint8_t byte) { return byte < 0x20 || byte == '/' || byte == 0x7F; });
    return plain && vyra::isValidUtf8(name);
}

}  // namespace

void parseDirectoryBlock(std::span<const std::uint8_t> block, const std::string& prefix,
                         const DirectoryVisitor& onLiveDir, const NamedEntryVisitor& onDeletedEntry,
                         const NamedEntryVisitor& onAnyFile) {
    std::size_t off = 0;
    while (off + recordHeaderLength <= block.size()) {
        const RecordHeader live = headerAt(block, off);
        // A length of 0 would keep the walk on the same record forever, and one below 8 would land
        // inside this record's own header.
        if (live.recordLength < recordHeaderLength) return;
        const std::size_t end = off + live.recordLength;
        if (end > block.size()) return;

        // Inode 0 marks an unused record: its name is not reported, but the slack behind it is
        // still searched.
        if (live.inode != 0 && live.nameLength != 0 && off + recordHeaderLength + live.nameLength <= end) {
            const std::string name =
                vyra::decodeUtf8Replacing(block.subspan(off + recordHeaderLength, live.nameLength));
            if (!isDotName(name)) {
                const std::string path = DeletedEntryScan::childPath(prefix, name);
                if (live.fileType == directoryFileType) {
                    onLiveDir(live.inode, path);
                } else {
                    onAnyFile(live.inode, name, path);
                }
            }
        }

        // Deleting an entry folds it into the record before it, whose slack keeps the old name.
        std::size_t at = off + paddedLength(live.nameLength);
        // With a live name of 4 bytes in a 40-byte record, probing starts 12 bytes in. A deleted
        // 5-byte name found there takes 16 bytes, so the next probe is at 28.
        while (at + recordHeaderLength < end) {
            const RecordHeader old = headerAt(block, at);
            const bool fits = old.nameLength != 0 && at + recordHeaderLength + old.nameLength <= end;
            const Bytes nameBytes = fits ? block.subspan(at + recordHeaderLength, old.nameLength) : Bytes{};
            const std::string name(nameBytes.begin(), nameBytes.end());
            // An inode of 0 or a reserved one cannot belong to a deleted user file. On a rejected
            // candidate the probe moves by only four bytes, the record alignment, so that an
            // intact record behind overwritten bytes is still found.
            if (old.inode <= lastReservedInode || !fits || old.recordLength < recordHeaderLength ||
                !isPlausibleName(nameBytes) || isDotName(name)) {
                at += 4;
                continue;
            }
            const std::string path = DeletedEntryScan::childPath(prefix, name);
            if (old.fileType == directoryFileType) {
                onLiveDir(old.inode, path);
            } else {
                onDeletedEntry(old.inode, name, path);
            }
            // The step is the size of the old name, not the stored record length: the old record
            // may have absorbed earlier deletions itself, and their names lie within that length.
            at += paddedLength(old.nameLength);
        }
        off = end;
    }
}

}  // namespace pelorin::Ext4DeletedEntryScanner
