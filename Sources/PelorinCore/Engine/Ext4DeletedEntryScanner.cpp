/*
 * Finds deleted files on ext4 volumes by name and by inode. A valid superblock leads to the group
 * descriptors, whose inode table positions every later inode read depends on. The directory walk
 * then gathers paths, keeping deleted names as candidates. Candidates are resolved to inodes
 * first, and a sweep over the first inodes afterwards picks up deleted files that no candidate
 * covered. Both passes share one set of handled inodes, so none is delivered twice, and both need
 * the walk to have run before them.
 */
#include "PelorinCore/Engine/Ext4DeletedEntryScanner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/CheckedArithmetic.hpp"
#include "PelorinCore/Engine/Ext4Inode.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"

namespace pelorin::Ext4DeletedEntryScanner {
namespace {

using DeletedEntryScan::VolumeScanContext;

constexpr std::uint64_t superblockOffset = 1024;
constexpr std::int64_t superblockLength = 1024;
constexpr std::uint16_t superblockMagic = 0xEF53;
constexpr std::uint32_t mostLogBlockSize = 6;  // 64 KiB blocks
constexpr std::int64_t smallestInodeSize = 128;
constexpr std::int64_t largestInodeSize = 4096;
constexpr std::uint32_t extentsFeature = 0x40;
constexpr std::uint32_t sixtyFourBitFeature = 0x80;
constexpr std::uint64_t mostGroupsRead = 256;
constexpr std::uint32_t rootInode = 2;
// ext4 reserves the inodes below 11, and 11 is usually lost+found.
constexpr std::uint32_t firstSweptInode = 12;
constexpr std::uint32_t lastSweptInode = 256;
constexpr std::int64_t mostInodeBytesRead = 256;
// Only the head of a long directory extent is read.
constexpr std::int64_t directoryBlocksPerExtent = 4;

// A deleted directory record whose inode has not been read yet; whether its content can be
// recovered is decided after the walk.
struct Candidate {
    std::uint32_t inode;
    std::string name;
    std::string path;
};

// Gives "a.txt" for "docs/a.txt", and a path without a slash unchanged.
std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class VolumeScan {
public:
    VolumeScan(VolumeScanContext& volume, const Ext4Superblock& superblock)
        : volume_(volume), superblock_(superblock) {}

    void run(std::int64_t maxDirectoriesToScan) {
        if (!readGroupTable()) return;
        walkDirectories(maxDirectoriesToScan);
        recoverCandidates();
        sweepFirstInodes();
    }

private:
    // Group descriptors always follow the superblock's block; flexible and meta block groups are not
    // told apart.
    bool readGroupTable() {
        const std::uint64_t blockSize = static_cast<std::uint64_t>(superblock_.blockSize);
        // With 1,024-byte blocks the superblock fills block 1 and the descriptors start in block
        // 2, at byte 2,048. With larger blocks the superblock lies inside block 0, so they start
        // in block 1, for example at byte 4,096.
        const auto table = volume_.onSource(blockSize == 1024 ? 2048 : blockSize);
        // Inodes of groups beyond this cap have no entry in inodeTables_, and readInode returns
        // nothing for them.
        const std::uint64_t groups = std::min(superblock_.groupCount(), mostGroupsRead);
        if (!table) return false;
        const auto descriptors = volume_.readExact(*table, static_cast<std::int64_t>(groups) * superblock_.descSize);
        if (!descriptors) return false;
        // Only 64-byte descriptors have room for the upper half of the table's block number. A
        // high word of 1 and a low word of 5 give block 4,294,967,301.
        const bool hasHighWord = superblock_.is64Bit && superblock_.descSize >= 64;
        for (std::uint64_t g = 0; g < groups; ++g) {
            const auto at = static_cast<std::int64_t>(g) * superblock_.descSize;
            const std::uint64_t high = hasHighWord ? RawSourceReader::readUInt32LE(*descriptors, at + 40) : 0;
            inodeTables_.push_back(high << 32 | RawSourceReader::readUInt32LE(*descriptors, at + 8));
        }
        return true;
    }

    // Inode numbers start at 1: with 8,192 inodes per group, number 8,193 is index 0 of group 1.
    // Callers rule out 0, for which the subtraction would wrap around.
    std::optional<ParsedInode> readInode(std::uint32_t number) const {
        const std::uint64_t group = (number - 1) / superblock_.inodesPerGroup;
        const std::uint64_t index = (number - 1) % superblock_.inodesPerGroup;
        // Block 0 cannot hold an inode table, so a zero here means that the descriptor names none.
        if (group >= inodeTables_.size() || inodeTables_[group] == 0) return std::nullopt;
        const auto table = checkedMultiply(inodeTables_[group], static_cast<std::uint64_t>(superblock_.blockSize));
        const auto tableOnSource = volume_.onSource(table);
        const auto position =
            tableOnSource ? checkedAdd(*tableOnSource, index * static_cast<std::uint64_t>(superblock_.inodeSize))
                          : std::nullopt;
        if (!position || !volume_.holds(*position, smallestInodeSize)) return std::nullopt;
        // Records lie a full inode size apart, but no more than the first 256 bytes of one are
        // read.
        const auto record = volume_.readExact(*position, std::min(superblock_.inodeSize, mostInodeBytesRead));
        if (!record) return std::nullopt;
        return decodeInode(*record, number, {superblock_.blockSize, volume_.volumeOffset(), volume_.totalBytes()});
    }

    // Breadth-first from the root, whose prefix is empty. The limit counts every distinct inode
    // number taken from the queue, including those that turn out not to be readable directories.
    void walkDirectories(std::int64_t maxDirectoriesToScan) {
        queue_.push_back({rootInode, ""});
        while (!queue_.empty()) {
            if (static_cast<std::int64_t>(visited_.size()) >= maxDirectoriesToScan || volume_.shouldCancel()) return;
            // Moved out before pop_front, which destroys the element.
            const auto [number, prefix] = std::move(queue_.front());
            queue_.pop_front();
            // Inserting before the other tests makes each number count once. This also ends loops
            // in a damaged tree, where a folder may list one of its own ancestors.
            if (!visited_.insert(number).second || number == 0 || number > superblock_.totalInodes) continue;
            const auto directory = readInode(number);
            if (!directory || !directory->isDirectory()) continue;
            for (const FileByteExtent& extent : directory->extents) {
                if (extent.length <= 0) continue;
                const auto data = volume_.readAvailable(
                    extent.offset, std::min(extent.length, directoryBlocksPerExtent * superblock_.blockSize));
                if (!data) continue;
                // The callbacks receive subdirectories to queue, deleted names and live files, in
                // that order. The latter two share knownPaths_, where the first path stored for an
                // inode stays.
                parseDirectoryBlock(
                    *data, prefix,
                    [this](std::uint32_t inode, const std::string& path) {
                        // Only keeps the queue short: a folder can still be queued twice before
                        // its first visit, and the insertion above then drops the second.
                        if (!visited_.contains(inode)) queue_.push_back({inode, path});
                    },
                    [this](std::uint32_t inode, const std::string& name, const std::string& path) {
                        // A name whose inode is already known belongs to a file that lives on.
                        if (knownPaths_.try_emplace(inode, path).second) candidates_.push_back({inode, name, path});
                    },
                    [this](std::uint32_t inode, const std::string&, const std::string& path) {
                        // Claims the inode, so that a deleted record met later for the same number
                        // does not become a candidate.
                        knownPaths_.try_emplace(inode, path);
                    });
            }
        }
    }

    void recoverCandidates() {
        for (const Candidate& candidate : candidates_) {
            if (volume_.shouldCancel()) return;
            // The number is marked before its inode is read, so the sweep leaves it alone even if
            // nothing could be delivered. Reserved numbers fail the first test and are never
            // marked.
            if (candidate.inode <= lastReservedInode || !recovered_.insert(candidate.inode).second ||
                candidate.inode > superblock_.totalInodes) {
                continue;
            }
            const auto inode = readInode(candidate.inode);
            // Without a size or extents there is no content to point to, so the name alone yields
            // no item.
            if (!inode || !inode->isRegularFile() || inode->byteSize <= 0 || inode->extents.empty()) continue;
            deliver(*inode, candidate.name, candidate.path);
        }
    }

    void sweepFirstInodes() {
        if (volume_.shouldCancel()) return;
        // Keeps the end between 12 and 256: 8,192 inodes per group give 256, 64 give 64, and 8
        // give 12.
        const std::uint32_t last = std::clamp(superblock_.inodesPerGroup, firstSweptInode, lastSweptInode);
        for (std::uint32_t number = firstSweptInode; number <= last; ++number) {
            if (!recovered_.contains(number) && number <= superblock_.totalInodes) sweep(number);
            if (volume_.shouldCancel()) return;
        }
    }

    void sweep(std::uint32_t number) {
        const auto inode = readInode(number);
        // Either a deletion time or a link count of zero is enough to count as deleted; an inode
        // with neither is passed over.
        if (!inode || !inode->isRegularFile() || (!inode->deletionDate && inode->linksCount != 0) ||
            inode->byteSize <= 0 || inode->extents.empty()) {
            return;
        }
        recovered_.insert(number);
        const auto known = knownPaths_.find(number);
        // A path seen during the walk is kept; otherwise inode 40 is called "ext4_inode_40.bin".
        const std::string path = known != knownPaths_.end() ? known->second : fmt::format("ext4_inode_{}.bin", number);
        deliver(*inode, lastComponent(path), path);
    }

    // Content the extents do not reach is never taken from whatever follows them: such a file keeps
    // its extents, even a single one, and is graded partial.
    void deliver(const ParsedInode& inode, const std::string& name, const std::string& path) {
        const std::int64_t covered =
            std::accumulate(inode.extents.begin(), inode.extents.end(), std::int64_t{0},
                            [](std::int64_t sum, const FileByteExtent& e) { return sum + e.length; });
        // Two extents of 4,096 bytes cover a file of 5,000 bytes, which is complete, but not one
        // of 10,000, which is partial. A complete file in a single extent is passed on by offset
        // and length alone, without an extent list.
        const bool complete = covered >= inode.byteSize;
        const std::string kind = inode.extents.size() == 1 ? fmt::format("ext4 Inode #{}", inode.inodeNumber)
                                                           : fmt::format("Fragmented {} Extents", inode.extents.size());
        // The item's date is the deletion time where the inode has one, and the modification time
        // otherwise.
        volume_.deliver({
            .name = name,
            .relativePath = path,
            .byteOffset = inode.extents.front().offset,
            .byteLength = inode.byteSize,
            .extents = inode.extents.size() > 1 || !complete ? std::optional(inode.extents) : std::nullopt,
            .modifiedAt = inode.deletionDate ? inode.deletionDate : inode.modifiedDate,
            .notes = fmt::format("Linux ext4 Deleted ({} \u00B7 {})", kind, path),
            .integrity = complete ? RescueIntegrity::excellent : RescueIntegrity::partial,
        });
    }

    VolumeScanContext& volume_;
    // Borrowed, like the volume, so both must outlive the scan; scanVolume keeps the superblock in
    // a local while run is working.
    const Ext4Superblock& superblock_;
    // Indexed by group number; holds block numbers relative to the volume, not byte positions.
    std::vector<std::uint64_t> inodeTables_;
    std::deque<std::pair<std::uint32_t, std::string>> queue_;
    std::unordered_set<std::uint32_t> visited_;
    std::unordered_map<std::uint32_t, std::string> knownPaths_;
    std::vector<Candidate> candidates_;
    // Candidates that were tried, with or without success, and inodes the sweep delivered.
    std::unordered_set<std::uint32_t> recovered_;
};

// A volume whose superblock cannot be read or is not accepted adds no items and raises no error.
void scanVolume(VolumeScanContext& volume, std::int64_t maxDirectoriesToScan) {
    const auto position = volume.onSource(superblockOffset);
    if (!position) return;
    const auto bytes = volume.readExact(*position, superblockLength);
    if (!bytes) return;
    const auto superblock = parseSuperblock(*bytes);
    if (!superblock) return;
    VolumeScan(volume, *superblock).run(maxDirectoriesToScan);
}

// A name that fills all 16 bytes has no NUL, and the search then ends at the field's end. Invalid
// UTF-8 gives an empty name and does not reject the volume.
std::string decodeVolumeName(std::span<const std::uint8_t> field) {
    const auto end = std::ranges::find(field, 0);
    const auto name = field.first(static_cast<std::size_t>(end - field.begin()));
    if (!vyra::isValidUtf8(name)) return {};
    return host::trimmingWhitespaceAndNewlines(std::string(name.begin(), name.end()));
}

}  // namespace

// The limit is captured by value, and each call of the lambda builds its own VolumeScan, so counts
// and known paths start afresh for every volume.
std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  std::int64_t maxDirectoriesToScan,
                                                  const DeletedEntryScan::ShouldCancel& shouldCancel,
                                                  const DeletedEntryScan::OnItemFound& onItemFound) {
    return DeletedEntryScan::scanDeletedFiles(
        sourcePath, sourceFD, partitionOffset, shouldCancel, onItemFound,
        [maxDirectoriesToScan](VolumeScanContext& volume) { scanVolume(volume, maxDirectoriesToScan); });
}

// Accepts only values the later arithmetic can rely on. A nonzero inodesPerGroup matters because
// readInode divides by it, and the cap on logBlockSize keeps the largest block at 1,024 << 6 =
// 65,536 bytes.
std::optional<Ext4Superblock> parseSuperblock(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < static_cast<std::size_t>(superblockLength)) return std::nullopt;
    const std::uint32_t inodes = RawSourceReader::readUInt32LE(bytes, 0);
    const std::uint32_t blocksLow = RawSourceReader::readUInt32LE(bytes, 4);
    const std::uint32_t logBlockSize = RawSourceReader::readUInt32LE(bytes, 24);
    const std::uint32_t blocksPerGroup = RawSourceReader::readUInt32LE(bytes, 32);
    const std::uint32_t inodesPerGroup = RawSourceReader::readUInt32LE(bytes, 40);
    const std::uint16_t magic = RawSourceReader::readUInt16LE(bytes, 56);
    const std::uint32_t revision = RawSourceReader::readUInt32LE(bytes, 76);
    // Revision 0 has no inode size field; its inodes are always 128 bytes long.
    const std::int64_t inodeSize = revision == 0 ? smallestInodeSize : RawSourceReader::readUInt16LE(bytes, 88);
    if (magic != superblockMagic || logBlockSize > mostLogBlockSize || inodes == 0 || blocksLow == 0 ||
        blocksPerGroup == 0 || inodesPerGroup == 0 || inodeSize < smallestInodeSize || inodeSize > largestInodeSize) {
        return std::nullopt;
    }
    const std::uint32_t incompatible = RawSourceReader::readUInt32LE(bytes, 96);
    const bool is64Bit = (incompatible & sixtyFourBitFeature) != 0;
    // The descriptor size and the high half of the block count carry meaning only with the 64-bit
    // feature. Without it, or with a stored size below 64, descriptors are taken to be 32 bytes.
    const std::uint16_t storedDescSize = is64Bit ? RawSourceReader::readUInt16LE(bytes, 254) : 0;
    const std::uint64_t blocksHigh = is64Bit ? RawSourceReader::readUInt32LE(bytes, 336) : 0;
    // The values are matched to the struct's members by position, so their order here has to
    // follow the declaration.
    return Ext4Superblock{inodes,
                          blocksHigh << 32 | blocksLow,
                          std::int64_t{1024} << logBlockSize,
                          blocksPerGroup,
                          inodesPerGroup,
                          inodeSize,
                          storedDescSize > 63 ? storedDescSize : 32,
                          is64Bit,
                          (incompatible & extentsFeature) != 0,
                          decodeVolumeName(bytes.subspan(120, 16))};
}

}  // namespace pelorin::Ext4DeletedEntryScanner
