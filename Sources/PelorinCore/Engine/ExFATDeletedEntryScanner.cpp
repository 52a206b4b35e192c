#include "PelorinCore/Engine/ExFATDeletedEntryScanner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "PelorinCore/Engine/ASCIIMarker.hpp"
#include "PelorinCore/Engine/ExFATDirectoryLayout.hpp"
#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/UTF16Text.hpp"

namespace pelorin::ExFATDeletedEntryScanner {
namespace {

using DeletedEntryScan::VolumeScanContext;
using Bytes = std::span<const std::uint8_t>;
namespace layout = ExFATDirectoryLayout;

constexpr std::int64_t bootSectorLength = 512;
constexpr std::string_view fileSystemName = "EXFAT   ";
constexpr std::uint32_t lastChainCluster = 0xFFFFFFF6;  // above: bad cluster and end-of-chain marks
// A directory stored without a FAT chain is read no further than this.
constexpr std::uint64_t mostContiguousDirectoryClusters = 32;
constexpr std::uint64_t largestDataLength = std::uint64_t{std::numeric_limits<std::int64_t>::max()};

std::uint8_t typeAsInUse(Bytes entry) { return entry[0] | layout::inUseBit; }

struct PendingDirectory {
    std::uint32_t cluster;
    std::string path;
    bool followFATChain;
};

// One volume's walk: the directories still to read and the clusters already read.
class DirectoryWalk {
public:
    DirectoryWalk(VolumeScanContext& volume, const ExFATVBR& vbr) : volume_(volume), vbr_(vbr) {}

    void run(std::int64_t maxClustersToScan) {
        queue_.push_back({vbr_.rootDirectoryCluster, "", true});
        while (!queue_.empty()) {
            if (static_cast<std::int64_t>(visited_.size()) >= maxClustersToScan || volume_.shouldCancel()) return;
            PendingDirectory next = std::move(queue_.front());
            queue_.pop_front();
            if (!visited_.insert(next.cluster).second) continue;

            const auto cluster = readCluster(next.cluster);
            if (!cluster) continue;  // a cluster we cannot read also hides the rest of its chain
            if (next.followFATChain) queueNextInChain(next);
            if (!walkEntries(*cluster, next.path)) return;
        }
    }

private:
    std::optional<std::vector<std::uint8_t>> readCluster(std::uint32_t cluster) const {
        const auto position = volume_.onSource(vbr_.byteOffset(cluster));
        if (!position) return std::nullopt;
        return volume_.readExact(*position, vbr_.clusterSizeBytes());
    }

    void queueNextInChain(const PendingDirectory& directory) {
        const auto position = volume_.onSource(vbr_.fatEntryByteOffset(directory.cluster));
        if (!position) return;
        const auto entry = volume_.readExact(*position, 4);
        if (!entry) return;
        const std::uint32_t next = RawSourceReader::readUInt32LE(*entry, 0);
        if (next <= lastChainCluster && vbr_.isHeapCluster(next) && next != directory.cluster &&
            !visited_.contains(next)) {
            queue_.push_back({next, directory.path, true});
        }
    }

    // False when the scan was cancelled in the middle of the cluster. An entry set is only
    // recognised whole inside one cluster.
    bool walkEntries(Bytes cluster, const std::string& prefix) {
        std::size_t at = 0;
        while (at + layout::entryLength <= cluster.size()) {
            if (volume_.shouldCancel()) return false;
            const Bytes entry = cluster.subspan(at, layout::entryLength);
            if (entry[0] == layout::endOfDirectory) return true;
            at += layout::entryLength;
            if (typeAsInUse(entry) != layout::fileEntry) continue;
            const std::size_t secondaries = entry[layout::secondaryCountOffset];
            const std::size_t setEnd = at + secondaries * layout::entryLength;
            if (secondaries < 2 || setEnd > cluster.size() ||
                typeAsInUse(cluster.subspan(at, layout::entryLength)) != layout::streamExtensionEntry) {
                continue;
            }
            visitEntrySet(cluster.subspan(at - layout::entryLength, setEnd - at + layout::entryLength), prefix);
            at = setEnd;
        }
        return true;
    }

    // The name entries follow the Stream Extension entry; the name ends at its stored length, at a
    // zero unit within an entry, or at the first entry that is not a name entry.
    static std::string entrySetName(Bytes set, std::size_t nameLength) {
        std::u16string units;
        for (std::size_t at = 2 * layout::entryLength; at < set.size(); at += layout::entryLength) {
            const Bytes entry = set.subspan(at, layout::entryLength);
            if (typeAsInUse(entry) != layout::fileNameEntry) break;
            for (std::size_t i = 0; i < layout::unitsPerNameEntry && units.size() < nameLength; ++i) {
                const auto unit =
                    RawSourceReader::readUInt16LE(entry, static_cast<std::int64_t>(layout::nameUnitsOffset + 2 * i));
                if (unit == 0) break;
                units.push_back(static_cast<char16_t>(unit));
            }
            if (units.size() >= nameLength) break;
        }
        return utf8FromUTF16(units);
    }

    void visitEntrySet(Bytes set, const std::string& prefix) {
        const Bytes file = set.first(layout::entryLength);
        const Bytes stream = set.subspan(layout::entryLength, layout::entryLength);
        const std::string name = entrySetName(set, stream[layout::nameLengthOffset]);
        if (name.empty()) return;
        const bool isDirectory = (file[layout::fileAttributesOffset] & layout::directoryAttribute) != 0;
        const bool noFatChain = (stream[layout::secondaryFlagsOffset] & layout::noFatChainFlag) != 0;
        const std::uint32_t firstCluster = RawSourceReader::readUInt32LE(stream, layout::firstClusterOffset);
        const std::uint64_t dataLength = RawSourceReader::readUInt64LE(stream, layout::dataLengthOffset);

        // Deleted directories are descended into too: their files are often intact.
        if (isDirectory && firstCluster > 1) {
            queueDirectory(firstCluster, dataLength, noFatChain, DeletedEntryScan::childPath(prefix, name));
            return;
        }
        const bool isDeleted = file[0] == (layout::fileEntry & ~layout::inUseBit);
        if (!isDeleted || isDirectory || firstCluster < 2 || dataLength == 0 || dataLength > largestDataLength) return;
        const auto position = volume_.onSource(vbr_.byteOffset(firstCluster));
        if (!position || !volume_.holds(*position, dataLength)) return;
        volume_.deliver({
            .name = name,
            .relativePath = DeletedEntryScan::childPath(prefix, name),
            .byteOffset = *position,
            .byteLength = static_cast<std::int64_t>(dataLength),
            .extents = std::nullopt,
            .modifiedAt = FATDeletedEntryScanner::decodeDOSTimestamp(
                RawSourceReader::readUInt16LE(file, layout::modifiedTimeOffset),
                RawSourceReader::readUInt16LE(file, layout::modifiedDateOffset)),
            .notes = fmt::format("ExFAT Deleted Entry (Original Filename \u00B7 Cluster #{})", firstCluster),
        });
    }

    // A directory without a FAT chain lies in consecutive clusters, of which the first few are read.
    void queueDirectory(std::uint32_t firstCluster, std::uint64_t dataLength, bool noFatChain,
                        const std::string& path) {
        const auto clusterSize = static_cast<std::uint64_t>(vbr_.clusterSizeBytes());
        if (!noFatChain || dataLength <= clusterSize) {
            queue_.push_back({firstCluster, path, !noFatChain});
            return;
        }
        const std::uint64_t clusters = std::min(dataLength / clusterSize + (dataLength % clusterSize != 0 ? 1 : 0),
                                                mostContiguousDirectoryClusters);
        for (std::uint64_t k = 0; k < clusters; ++k) {
            const std::uint64_t cluster = std::uint64_t{firstCluster} + k;
            if (vbr_.isHeapCluster(cluster)) queue_.push_back({static_cast<std::uint32_t>(cluster), path, false});
        }
    }

    VolumeScanContext& volume_;
    const ExFATVBR& vbr_;
    std::deque<PendingDirectory> queue_;
    std::unordered_set<std::uint32_t> visited_;
};

void scanVolume(VolumeScanContext& volume, std::int64_t maxClustersToScan) {
    const auto bootSector = volume.readExact(volume.volumeOffset(), bootSectorLength);
    if (!bootSector) return;
    const auto vbr = parseVBR(*bootSector);
    if (!vbr) return;
    DirectoryWalk(volume, *vbr).run(maxClustersToScan);
}

}  // namespace

std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  std::int64_t maxClustersToScan,
                                                  const DeletedEntryScan::ShouldCancel& shouldCancel,
                                                  const DeletedEntryScan::OnItemFound& onItemFound) {
    return DeletedEntryScan::scanDeletedFiles(
        sourcePath, sourceFD, partitionOffset, shouldCancel, onItemFound,
        [maxClustersToScan](VolumeScanContext& volume) { scanVolume(volume, maxClustersToScan); });
}

std::optional<ExFATVBR> parseVBR(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < bootSectorLength || bytes[510] != 0x55 || bytes[511] != 0xAA) return std::nullopt;
    if (!holdsASCII(bytes, 3, fileSystemName)) return std::nullopt;
    const std::uint32_t clusterCount = RawSourceReader::readUInt32LE(bytes, 92);
    const std::uint32_t rootCluster = RawSourceReader::readUInt32LE(bytes, 96);
    const int sectorShift = bytes[108];
    const int clusterShift = bytes[109];
    if (clusterCount == 0 || rootCluster < 2 || sectorShift < 9 || sectorShift > 12 || clusterShift > 20 ||
        sectorShift + clusterShift > 25) {
        return std::nullopt;
    }
    return ExFATVBR{std::int64_t{1} << sectorShift,
                    std::int64_t{1} << clusterShift,
                    RawSourceReader::readUInt32LE(bytes, 80),
                    RawSourceReader::readUInt32LE(bytes, 84),
                    RawSourceReader::readUInt32LE(bytes, 88),
                    clusterCount,
                    rootCluster};
}

}  // namespace pelorin::ExFATDeletedEntryScanner
