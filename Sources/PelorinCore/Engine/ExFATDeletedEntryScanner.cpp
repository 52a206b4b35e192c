/*
 * Finds deleted files on exFAT volumes by reading directory entry sets whose in-use bit has been
 * cleared. For each volume the shared scan frame offers, `scanVolume` checks the boot sector,
 * looks up the allocation bitmap and starts a `DirectoryWalk` at the root directory. The walk
 * parses the clusters of entries it is given, queues subdirectories, live or deleted, for later
 * reading, and delivers deleted files. The FAT is used to follow chains, while the bitmap decides
 * whether a file's clusters have been taken into use again.
 */
#include "PelorinCore/Engine/ExFATDeletedEntryScanner.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

#include "PelorinCore/Engine/ASCIIMarker.hpp"
#include "PelorinCore/Engine/CheckedArithmetic.hpp"
#include "PelorinCore/Engine/ClusterDirectoryWalk.hpp"
#include "PelorinCore/Engine/ExFATDirectoryLayout.hpp"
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
// Lengths are passed on as signed 64-bit numbers, so a larger stored value cannot be represented
// and its entry is skipped.
constexpr std::uint64_t largestDataLength = std::uint64_t{std::numeric_limits<std::int64_t>::max()};

// Sets the in-use bit so that one comparison matches both live and deleted entries of a type.
std::uint8_t typeAsInUse(Bytes entry) { return entry[0] | layout::inUseBit; }

// Where the volume records which clusters are in use: one bit per heap cluster, set when in use.
struct AllocationBitmap {
    std::uint32_t firstCluster = 0;
    std::uint64_t length = 0;
};

// The first allocation bitmap, as the root directory's first cluster lists it.
std::optional<AllocationBitmap> findAllocationBitmap(VolumeScanContext& volume, const ExFATVBR& vbr) {
    const auto position = volume.onSource(vbr.byteOffset(vbr.rootDirectoryCluster));
    // Only the first cluster of the root is read. If it cannot be read in full, the walk goes on
    // without a bitmap.
    const auto root = position ? volume.readExact(*position, vbr.clusterSizeBytes()) : std::nullopt;
    if (!root) return std::nullopt;
    for (std::size_t at = 0; at + layout::entryLength <= root->size(); at += layout::entryLength) {
        const Bytes entry = Bytes(*root).subspan(at, layout::entryLength);
        // Nothing after the end mark is a valid entry, so leftover bytes there must not be taken
        // for a bitmap.
        if (entry[0] == layout::endOfDirectory) break;
        // Bit 0 of the flags is clear for the first bitmap and set for the second, which a volume
        // with two FATs may have.
        if (entry[0] == layout::allocationBitmapEntry && (entry[layout::bitmapFlagsOffset] & 1) == 0) {
            return AllocationBitmap{RawSourceReader::readUInt32LE(entry, layout::firstClusterOffset),
                                    RawSourceReader::readUInt64LE(entry, layout::dataLengthOffset)};
        }
    }
    return std::nullopt;
}

// One volume's walk.
class DirectoryWalk final : public DeletedEntryScan::ClusterDirectoryWalk<ExFATVBR> {
public:
    DirectoryWalk(VolumeScanContext& volume, const ExFATVBR& vbr, std::optional<AllocationBitmap> bitmap)
        : ClusterDirectoryWalk(volume, vbr), bitmap_(bitmap) {}

private:
    // The bitmap, not the FAT, tells which clusters are in use: files stored without a chain leave
    // their FAT entries unset. Without a bitmap nothing is judged.
    bool anyClusterInUse(std::uint32_t first, std::uint64_t count) const override {
        if (!bitmap_ || count == 0 || !geometry_.isHeapCluster(first)) return false;
        // Bit 0 stands for cluster 2, the first of the heap. For clusters 10 to 12 the bits are 8
        // to 10, so `firstByte` is 1 and `endByte` is 2.
        const std::uint64_t firstBit = first - 2;
        // A run that reaches past the heap is judged only by the part inside it.
        const std::uint64_t lastBit = std::min(firstBit + count, std::uint64_t{geometry_.clusterCount}) - 1;
        const std::uint64_t firstByte = firstBit / 8;
        // Bytes past the bitmap's stated length belong to something else and are not consulted.
        const std::uint64_t endByte = std::min(lastBit / 8 + 1, bitmap_->length);
        const auto bitmapStart = geometry_.byteOffset(bitmap_->firstCluster);
        const auto from = bitmapStart ? checkedAdd(*bitmapStart, firstByte) : std::nullopt;
        if (!from || firstByte >= endByte) return false;
        return anyPieceOf(*from, endByte - firstByte, [&](Bytes piece, std::uint64_t done) {
            for (std::size_t k = 0; k < piece.size(); ++k) {
                // `done` counts the bytes of earlier pieces, so this is the bit number of the
                // current byte's lowest bit within the whole bitmap.
                const std::uint64_t base = (firstByte + done + k) * 8;
                for (unsigned bit = 0; bit < 8; ++bit) {
                    const std::uint64_t cluster = base + bit;
                    // The first and last byte may also hold bits of neighbouring clusters. In the
                    // example above, bits 11 to 15 share the byte and must not count.
                    if (cluster >= firstBit && cluster <= lastBit && (piece[k] >> bit & 1) != 0) return true;
                }
            }
            return false;
        });
    }

    // Bad-cluster and end marks, and numbers outside the heap, all end the chain.
    std::optional<std::uint32_t> chainedCluster(std::uint32_t fatEntry) const override {
        if (fatEntry > lastChainCluster || !geometry_.isHeapCluster(fatEntry)) return std::nullopt;
        return fatEntry;
    }

    // An entry set is only recognised whole inside one cluster.
    bool walkEntries(Bytes cluster, const std::string& prefix) override {
        std::size_t at = 0;
        while (at + layout::entryLength <= cluster.size()) {
            // Cancellation is the only case that returns false; the end mark and a fully read
            // cluster both return true.
            if (volume_.shouldCancel()) return false;
            const Bytes entry = cluster.subspan(at, layout::entryLength);
            if (entry[0] == layout::endOfDirectory) return true;
            // Moves past this entry before the checks, so each `continue` below resumes at the
            // next entry.
            at += layout::entryLength;
            if (typeAsInUse(entry) != layout::fileEntry) continue;
            const std::size_t secondaries = entry[layout::secondaryCountOffset];
            const std::size_t setEnd = at + secondaries * layout::entryLength;
            // A set needs at least a Stream Extension entry and one name entry. The bounds test
            // must stay ahead of the type test, which reads the entry at `at`.
            if (secondaries < 2 || setEnd > cluster.size() ||
                typeAsInUse(cluster.subspan(at, layout::entryLength)) != layout::streamExtensionEntry) {
                // Only the File entry is skipped, not the entries it claims, so a damaged count
                // cannot hide a good set that follows.
                continue;
            }
            // Steps back to include the File entry. With that entry at byte 64 and 3 secondaries,
            // `at` is 96 and `setEnd` 192, so the set is the 128 bytes from 64, or four entries.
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
            // Stops once the stored length is reached, so surplus name entries add nothing.
            if (units.size() >= nameLength) break;
        }
        return utf8FromUTF16(units);
    }

    // Expects a set that `walkEntries` has checked: at least three entries, the second being a
    // Stream Extension entry.
    void visitEntrySet(Bytes set, const std::string& prefix) {
        const Bytes file = set.first(layout::entryLength);
        const Bytes stream = set.subspan(layout::entryLength, layout::entryLength);
        const std::string name = entrySetName(set, stream[layout::nameLengthOffset]);
        // Without a name there is no path to report or descend into, so the set is dropped.
        if (name.empty()) return;
        const bool isDirectory = (file[layout::fileAttributesOffset] & layout::directoryAttribute) != 0;
        const bool noFatChain = (stream[layout::secondaryFlagsOffset] & layout::noFatChainFlag) != 0;
        const std::uint32_t firstCluster = RawSourceReader::readUInt32LE(stream, layout::firstClusterOffset);
        const std::uint64_t dataLength = RawSourceReader::readUInt64LE(stream, layout::dataLengthOffset);

        // Deleted directories are descended into too: their files are often intact.
        if (isDirectory && firstCluster > 1) {
            queueSubdirectory(firstCluster, dataLength, noFatChain, DeletedEntryScan::childPath(prefix, name));
            return;
        }
        // Files still in use are passed over here; only directories are followed in either state.
        const bool isDeleted = file[0] == (layout::fileEntry & ~layout::inUseBit);
        // Cluster numbers below 2 name no place in the heap, and an empty file has no content to
        // recover. The upper limit on the length also makes the signed cast below exact.
        if (!isDeleted || isDirectory || firstCluster < 2 || dataLength == 0 || dataLength > largestDataLength) return;
        deliver({
            .fileSystem = "ExFAT",
            .name = name,
            .relativePath = DeletedEntryScan::childPath(prefix, name),
            .firstCluster = firstCluster,
            .length = static_cast<std::int64_t>(dataLength),
            .dosTime = RawSourceReader::readUInt16LE(file, layout::modifiedTimeOffset),
            .dosDate = RawSourceReader::readUInt16LE(file, layout::modifiedDateOffset),
            .storedContiguously = noFatChain,
        });
    }

    // A directory without a FAT chain lies in consecutive clusters, of which the first few are read.
    void queueSubdirectory(std::uint32_t firstCluster, std::uint64_t dataLength, bool noFatChain,
                        const std::string& path) {
        const auto clusterSize = static_cast<std::uint64_t>(geometry_.clusterSizeBytes());
        // One entry in the queue is enough when the FAT leads on to the rest or the directory fits
        // in one cluster. The last value is true only for a directory with a FAT chain.
        if (!noFatChain || dataLength <= clusterSize) {
            queueDirectory({firstCluster, path, !noFatChain});
            return;
        }
        // Divides first and then adds one for a remainder, because adding to `dataLength` before
        // dividing could overflow. With 4,096-byte clusters, 10,000 bytes give 2 + 1 = 3 clusters.
        const std::uint64_t clusters = std::min(dataLength / clusterSize + (dataLength % clusterSize != 0 ? 1 : 0),
                                                mostContiguousDirectoryClusters);
        for (std::uint64_t k = 0; k < clusters; ++k) {
            // Added in 64 bits so that a first cluster near 2^32 cannot wrap round to a low
            // number; the heap check then comes before the narrowing cast.
            const std::uint64_t cluster = std::uint64_t{firstCluster} + k;
            if (geometry_.isHeapCluster(cluster)) queueDirectory({static_cast<std::uint32_t>(cluster), path, false});
        }
    }

    // Absent when the root's first cluster listed none; `anyClusterInUse` then answers false
    // throughout.
    std::optional<AllocationBitmap> bitmap_;
};

// A slice without a valid exFAT boot sector is left without a result, which is normal because the
// frame may offer slices of any file system.
void scanVolume(VolumeScanContext& volume, std::int64_t maxClustersToScan) {
    const auto bootSector = volume.readExact(volume.volumeOffset(), bootSectorLength);
    if (!bootSector) return;
    const auto vbr = parseVBR(*bootSector);
    if (!vbr) return;
    DirectoryWalk(volume, *vbr, findAllocationBitmap(volume, *vbr)).run(vbr->rootDirectoryCluster, maxClustersToScan);
}

}  // namespace

std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  std::int64_t maxClustersToScan,
                                                  const DeletedEntryScan::ShouldCancel& shouldCancel,
                                                  const DeletedEntryScan::OnItemFound& onItemFound) {
    // The cluster limit is handed to each volume's walk anew, so it is not a total for the whole
    // source.
    return DeletedEntryScan::scanDeletedFiles(
        sourcePath, sourceFD, partitionOffset, shouldCancel, onItemFound,
        [maxClustersToScan](VolumeScanContext& volume) { scanVolume(volume, maxClustersToScan); });
}

std::optional<ExFATVBR> parseVBR(std::span<const std::uint8_t> bytes) {
    // The size test must come first; the fixed offsets read below all lie within these 512 bytes.
    if (bytes.size() < bootSectorLength || bytes[510] != 0x55 || bytes[511] != 0xAA) return std::nullopt;
    if (!holdsASCII(bytes, 3, fileSystemName)) return std::nullopt;
    const std::uint32_t clusterCount = RawSourceReader::readUInt32LE(bytes, 92);
    const std::uint32_t rootCluster = RawSourceReader::readUInt32LE(bytes, 96);
    const int sectorShift = bytes[108];
    const int clusterShift = bytes[109];
    // Sectors may be 512 to 4,096 bytes, and the two shifts together may not exceed 25, which
    // holds a cluster to 32 MiB. Checking before the shifts below keeps damaged values from
    // producing absurd sizes.
    if (clusterCount == 0 || rootCluster < 2 || sectorShift < 9 || sectorShift > 12 || clusterShift > 20 ||
        sectorShift + clusterShift > 25) {
        return std::nullopt;
    }
    // The fields are stored as powers of two: shifts of 9 and 3 give 512-byte sectors and 8
    // sectors per cluster, or 4,096 bytes. The values are matched to the members of `ExFATVBR` by
    // position, so both must keep the same order.
    return ExFATVBR{std::int64_t{1} << sectorShift,
                    std::int64_t{1} << clusterShift,
                    RawSourceReader::readUInt32LE(bytes, 80),
                    RawSourceReader::readUInt32LE(bytes, 84),
                    RawSourceReader::readUInt32LE(bytes, 88),
                    clusterCount,
                    rootCluster,
                    RawSourceReader::readUInt64LE(bytes, 72)};
}

}  // namespace pelorin::ExFATDeletedEntryScanner
