/*
 * Finds deleted files on FAT32 volumes by walking the directory tree from the root cluster. For a
 * volume, scanVolume reads and validates the boot sector, then starts a DirectoryWalk on the
 * geometry. The walk's overrides supply what is particular to FAT32: how a FAT entry leads to the
 * next cluster, how a used cluster is recognised and how directory entries are read.
 * Subdirectories are queued for the walk, and deleted files with content are delivered as
 * candidates. Long names are collected across consecutive entries, so the entries of a cluster
 * must be read in stored order.
 */
#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"

#include <algorithm>
#include <bit>

#include "PelorinCore/Engine/ClusterDirectoryWalk.hpp"
#include "PelorinCore/Engine/FATDirectoryLayout.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/UTF16Text.hpp"

namespace pelorin::FATDeletedEntryScanner {
namespace {

using DeletedEntryScan::VolumeScanContext;
using Bytes = std::span<const std::uint8_t>;
namespace layout = FATDirectoryLayout;

constexpr std::int64_t bootSectorLength = 512;
constexpr std::uint32_t clusterMask = 0x0FFFFFFF;
constexpr std::uint32_t lastChainCluster = 0x0FFFFFF6;  // above: bad cluster and end-of-chain marks

// One volume's walk; long-name fragments do not carry over into the next cluster of a chain.
class DirectoryWalk final : public DeletedEntryScan::ClusterDirectoryWalk<FAT32BPB> {
public:
    DirectoryWalk(VolumeScanContext& volume, const FAT32BPB& bpb) : ClusterDirectoryWalk(volume, bpb) {}

private:
    // The top four bits of a FAT entry are reserved and masked off before the comparison. Free
    // (0), reserved (1), bad and end-of-chain values all end the chain.
    std::optional<std::uint32_t> chainedCluster(std::uint32_t fatEntry) const override {
        const std::uint32_t next = fatEntry & clusterMask;
        if (next < 2 || next > lastChainCluster) return std::nullopt;
        return next;
    }

    // A free cluster's entry is 0; any other value belongs to an existing file or directory (or
    // marks a bad cluster). Clusters the FAT has no entry for are not judged.
    bool anyClusterInUse(std::uint32_t first, std::uint64_t count) const override {
        const auto entries = geometry_.fatEntryByteOffset(first);
        if (!entries) return false;
        const auto fatBytes = static_cast<std::uint64_t>(geometry_.fatSizeSectors * geometry_.bytesPerSector);
        // Having an entry for `first` guarantees that the subtraction cannot go below zero. The
        // count is cut to what the FAT lists: in a 4,096-byte FAT, 10 clusters from 1,020 on leave
        // (4,096 - 4,080) / 4 = 4 entries to check.
        const std::uint64_t listed = std::min(count, (fatBytes - std::uint64_t{4} * first) / 4);
        return anyPieceOf(*entries, 4 * listed, [](Bytes piece, std::uint64_t) {
            for (std::size_t at = 0; at + 4 <= piece.size(); at += 4) {
                if ((RawSourceReader::readUInt32LE(piece, static_cast<std::int64_t>(at)) & clusterMask) != 0) {
                    return true;
                }
            }
            return false;
        });
    }

    // Returns false only when the scan is cancelled; the end-of-directory mark and the end of the
    // cluster both give true.
    bool walkEntries(Bytes cluster, const std::string& prefix) override {
        std::u16string pendingLongName;  // fragments come last first, so each is put in front
        for (std::size_t at = 0; at + layout::entryLength <= cluster.size(); at += layout::entryLength) {
            if (volume_.shouldCancel()) return false;
            const Bytes entry = cluster.subspan(at, layout::entryLength);
            const std::uint8_t attributes = entry[layout::attributesOffset];
            // A zero first byte means that neither this entry nor those after it were ever used,
            // so the rest of the cluster is not read.
            if (entry[0] == layout::endOfDirectory) return true;
            // This test must come before the one for the volume label: the long-name attributes
            // include the volume label bit, and the other order would throw away every long name.
            if (attributes == layout::longNameAttributes) {
                // A name in two fragments is stored as second fragment, first fragment, short
                // entry; putting each in front restores the reading order.
                pendingLongName.insert(0, decodeLFNFragment(entry));
                continue;
            }
            if (attributes & layout::volumeLabelBit) {
                pendingLongName.clear();
                continue;
            }
            const bool isDeleted = entry[0] == layout::deletedMarker;
            // A long name wins over the short one, whose first character was overwritten on
            // deletion. The short name serves when no fragment came before or only blanks are
            // left.
            std::string name = trimmedLongName(pendingLongName);
            if (name.empty()) name = decodeShortName(entry, isDeleted);
            // Cleared before the dot entries are skipped, so that fragments never pass to the
            // entry of another file.
            pendingLongName.clear();
            // These two point at the directory itself and its parent, so following them would lead
            // the walk back over the same ground.
            if (name == "." || name == "..") continue;
            visitShortEntry(entry, isDeleted, prefix, name);
        }
        return true;
    }

    void visitShortEntry(Bytes entry, bool isDeleted, const std::string& prefix, const std::string& name) {
        const std::uint32_t high = RawSourceReader::readUInt16LE(entry, layout::firstClusterHighOffset);
        const std::uint32_t low = RawSourceReader::readUInt16LE(entry, layout::firstClusterLowOffset);
        // The cluster number is stored in two halves: a high half of 1 and a low half of 2 give
        // cluster 65,538.
        const std::uint32_t firstCluster = high << 16 | low;
        const bool isDirectory = (entry[layout::attributesOffset] & layout::directoryBit) != 0;
        // Deleted directories are descended into too: their files are often intact.
        if (isDirectory) {
            // Clusters 0 and 1 hold no data, so a directory entry that names one has nothing to
            // read.
            if (firstCluster > 1) queueDirectory({firstCluster, DeletedEntryScan::childPath(prefix, name)});
            return;
        }
        const std::uint32_t size = RawSourceReader::readUInt32LE(entry, layout::fileSizeOffset);
        // Live files are not wanted here, and without a valid first cluster or a size there is no
        // content to locate.
        if (!isDeleted || firstCluster < 2 || size == 0) return;
        deliver({
            .fileSystem = "FAT32",
            .name = name,
            .relativePath = DeletedEntryScan::childPath(prefix, name),
            .firstCluster = firstCluster,
            .length = size,
            .dosTime = RawSourceReader::readUInt16LE(entry, layout::writeTimeOffset),
            .dosDate = RawSourceReader::readUInt16LE(entry, layout::writeDateOffset),
        });
    }

    static std::string trimmedLongName(const std::u16string& units) {
        // The explicit length 2 makes the zero unit part of the set; without it the literal would
        // end there and only spaces would be trimmed. Blanks inside the name stay.
        const std::size_t first = units.find_first_not_of(u" \0", 0, 2);
        if (first == std::u16string::npos) return {};
        const std::size_t last = units.find_last_not_of(u" \0", std::u16string::npos, 2);
        return utf8FromUTF16(std::u16string_view(units).substr(first, last - first + 1));
    }
};

// A volume whose boot sector cannot be read, or is not FAT32, simply contributes no files.
void scanVolume(VolumeScanContext& volume, std::int64_t maxClustersToScan) {
    const auto bootSector = volume.readExact(volume.volumeOffset(), bootSectorLength);
    if (!bootSector) return;
    const auto bpb = parseBPB(*bootSector);
    if (!bpb) return;
    DirectoryWalk(volume, *bpb).run(bpb->rootCluster, maxClustersToScan);
}

}  // namespace

std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  std::int64_t maxClustersToScan,
                                                  const DeletedEntryScan::ShouldCancel& shouldCancel,
                                                  const DeletedEntryScan::OnItemFound& onItemFound) {
    // The shared scan supplies the volume contexts and this function only the step for one volume,
    // with the cluster limit bound into it.
    return DeletedEntryScan::scanDeletedFiles(
        sourcePath, sourceFD, partitionOffset, shouldCancel, onItemFound,
        [maxClustersToScan](VolumeScanContext& volume) { scanVolume(volume, maxClustersToScan); });
}

// The 55 AA signature also ends master boot records and the boot sectors of other file systems, so
// the geometry fields decide. The length test comes first because the bytes are indexed directly.
std::optional<FAT32BPB> parseBPB(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < bootSectorLength || bytes[510] != 0x55 || bytes[511] != 0xAA) return std::nullopt;
    const std::uint16_t bytesPerSector = RawSourceReader::readUInt16LE(bytes, 11);
    const std::uint8_t sectorsPerCluster = bytes[13];
    const std::uint8_t numFATs = bytes[16];
    const std::uint16_t fatSize16 = RawSourceReader::readUInt16LE(bytes, 22);
    const std::uint32_t fatSize32 = RawSourceReader::readUInt32LE(bytes, 36);
    const std::uint32_t rootCluster = RawSourceReader::readUInt32LE(bytes, 44);
    const bool validSectorSize =
        bytesPerSector == 512 || bytesPerSector == 1024 || bytesPerSector == 2048 || bytesPerSector == 4096;
    // A 16-bit FAT size other than 0 belongs to FAT12 or FAT16. The nonzero sizes and the root
    // cluster of at least 2 are what the offset calculations build on.
    if (!validSectorSize || sectorsPerCluster == 0 || !std::has_single_bit(sectorsPerCluster) || numFATs < 1 ||
        numFATs > 4 || fatSize16 != 0 || fatSize32 == 0 || rootCluster < 2) {
        return std::nullopt;
    }
    // The 16-bit sector count is used when set, otherwise the 32-bit one. When both are 0 the
    // total stays 0 and volumeByteLength() gives nothing.
    const std::uint16_t totalSectors16 = RawSourceReader::readUInt16LE(bytes, 19);
    return FAT32BPB{bytesPerSector, sectorsPerCluster, RawSourceReader::readUInt16LE(bytes, 14), numFATs, fatSize32,
                    rootCluster, totalSectors16 != 0 ? totalSectors16 : RawSourceReader::readUInt32LE(bytes, 32)};
}

}  // namespace pelorin::FATDeletedEntryScanner
