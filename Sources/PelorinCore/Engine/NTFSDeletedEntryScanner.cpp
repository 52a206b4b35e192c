/*
 * Scans an NTFS volume for deleted files in two passes. The boot sector gives the geometry and the
 * start of the MFT; the first pass then walks the records in order, collecting directories in a
 * map and deleted files in a list. The second pass rebuilds each file's path from that map and
 * hands the result to the volume context. Delivery waits for the walk to end because a folder's
 * record may come after those of the files in it.
 */
#include "PelorinCore/Engine/NTFSDeletedEntryScanner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <unordered_set>

#include "PelorinCore/Engine/ASCIIMarker.hpp"
#include "PelorinCore/Engine/CheckedArithmetic.hpp"
#include "PelorinCore/Engine/NTFSMFTRecord.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::NTFSDeletedEntryScanner {
namespace {

using DeletedEntryScan::VolumeScanContext;

constexpr std::int64_t bootSectorLength = 512;
constexpr std::string_view oemIdentifier = "NTFS    ";
constexpr std::int64_t smallestRecord = 512;
constexpr std::int64_t largestRecord = 16'384;
// With 1,024-byte records a batch holds 256 of them, and with the largest allowed size still 16,
// so a batch is never empty.
constexpr std::int64_t batchBytes = 262'144;
constexpr std::int64_t smallestReadableRecord = 48;
// Unused MFT space is not read to the end: this many records in a row without a signature end
// the walk.
constexpr int mostConsecutiveGaps = 64;
constexpr std::uint64_t rootRecord = 5;
constexpr std::size_t deepestPath = 16;

// What the walk keeps of a deleted file until its path can be built. The index is kept for the
// notes of the delivered item.
struct Candidate {
    std::uint64_t recordIndex;
    ParsedMFTFileName fileName;
    ParsedMFTData data;
};

// The record size byte: clusters per record, or, read as a negative number, a power of two.
std::optional<std::int64_t> recordSize(std::uint8_t stored, std::int64_t clusterSize) {
    // Examples with 4,096-byte clusters: 0 gives 1,024; 2 gives two clusters, 8,192; 0xF6 is 246,
    // so the exponent is 256 - 246 = 10 and the size 1,024.
    if (stored == 0) return 1024;
    if (stored < 128) return stored * clusterSize;
    const int exponent = 256 - stored;
    // Exponents 9 to 14 stand for 512 to 16,384 bytes, the same range parseVBR accepts, and keep
    // the shift below small.
    if (exponent < 9 || exponent > 14) return std::nullopt;
    return std::int64_t{1} << exponent;
}

std::string kindText(const ParsedMFTData& data) {
    if (data.isResident) return "Resident $MFT";
    if (data.extents.size() == 1) return "Cluster Data Run";
    return fmt::format("Fragmented {} Data Runs", data.extents.size());
}

bool isAnyExtentSparse(const std::vector<FileByteExtent>& extents) {
    return std::ranges::any_of(extents, &FileByteExtent::isSparse);
}

// Scans one volume once. It holds references to the context and the geometry, which must outlive
// it, and its gap count, candidates and directories are not reset, so each volume needs a new
// object.
class VolumeScan {
public:
    VolumeScan(VolumeScanContext& volume, const NTFSVBR& vbr, std::uint64_t mftStart)
        : volume_(volume), vbr_(vbr), mftStart_(mftStart) {}

    void run(std::int64_t maxMFTRecords) {
        // The walk may stop early, at an unreadable batch or a long gap. What it found until then
        // is still delivered, unless the scan was cancelled.
        walkMFT(maxMFTRecords);
        for (const Candidate& candidate : candidates_) {
            if (volume_.shouldCancel()) return;
            deliver(candidate);
        }
    }

private:
    void walkMFT(std::int64_t maxMFTRecords) {
        const std::int64_t size = vbr_.mftRecordSize;
        const std::int64_t perBatch = batchBytes / size;
        std::int64_t index = 0;
        while (index < maxMFTRecords && !volume_.shouldCancel()) {
            const std::int64_t wanted = std::min(maxMFTRecords - index, perBatch);
            // The checked arithmetic ends the walk when a large index or MFT start would overflow,
            // rather than wrapping round to a wrong position.
            const auto intoMFT = checkedMultiply(static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(size));
            const auto position = intoMFT ? checkedAdd(mftStart_, *intoMFT) : std::nullopt;
            if (!position || *position >= volume_.totalBytes()) return;
            // Near the end of the source the batch is cut to the bytes left. That may include part
            // of a record, but less than one whole record ends the walk.
            const std::int64_t length = static_cast<std::int64_t>(
                std::min(volume_.totalBytes() - *position, static_cast<std::uint64_t>(wanted * size)));
            if (length < size) return;
            auto batch = volume_.readAvailable(*position, length);
            if (!batch) return;
            // The batch may be shorter than requested, so the count comes from what arrived. Bytes
            // of an incomplete last record are ignored here.
            const std::int64_t records = static_cast<std::int64_t>(batch->size()) / size;
            // Without a whole record index would not advance and the loop would repeat the same
            // read.
            if (records == 0) return;
            for (std::int64_t j = 0; j < records; ++j) {
                if (volume_.shouldCancel()) return;
                const auto record =
                    std::span(*batch).subspan(static_cast<std::size_t>(j * size), static_cast<std::size_t>(size));
                if (!visitRecord(record, static_cast<std::uint64_t>(index + j),
                                 *position + static_cast<std::uint64_t>(j * size))) {
                    return;
                }
            }
            // Advancing by the records actually read makes the next batch begin with the one a
            // short read cut off.
            index += records;
        }
    }

    // False once too many records in a row lack the signature.
    bool visitRecord(std::span<std::uint8_t> record, std::uint64_t index, std::uint64_t offset) {
        if (record.size() < smallestReadableRecord || !holdsASCII(record, 0, "FILE")) {
            // The 64th gap in a row returns false. The counter is a member, so a run of gaps
            // carries on from one batch into the next.
            return ++consecutiveGaps_ < mostConsecutiveGaps;
        }
        // The signature alone ends a run of gaps, even if the record turns out to be unusable
        // below.
        consecutiveGaps_ = 0;
        auto parsed = parseMFTRecord(record, {offset, vbr_.bytesPerSector, vbr_.clusterSizeBytes(),
                                              volume_.volumeOffset(), volume_.totalBytes()});
        // Such records are skipped but do not stop the walk. This also keeps directories with a
        // leading dollar sign out of the map, so paths below them begin after that folder.
        if (!parsed || !parsed->fileName || parsed->fileName->name.empty() || parsed->fileName->name.starts_with('$')) {
            return true;
        }
        // Directories are kept whether in use or not, so a deleted folder can still give its name
        // to a path. Files count only when they are no longer in use and have data.
        if (parsed->isDirectory) {
            directories_[index] = {parsed->fileName->name, parsed->fileName->parentRecordIndex};
        } else if (!parsed->inUse && parsed->data) {
            candidates_.push_back({index, std::move(*parsed->fileName), std::move(*parsed->data)});
        }
        return true;
    }

    void deliver(const Candidate& candidate) {
        const ParsedMFTData& data = candidate.data;
        const std::string path =
            reconstructRelativePath(candidate.fileName.name, candidate.fileName.parentRecordIndex, directories_);
        // A file of holes alone has no place of its own on the source: its extents say it is zeros.
        const bool carriesExtents = data.extents.size() > 1 || isAnyExtentSparse(data.extents);
        // A single extent without holes is fully described by byteOffset and byteLength, so
        // extents is set only for several extents or a sparse one. A negative length is delivered
        // as 0.
        volume_.deliver({
            .name = candidate.fileName.name,
            .relativePath = path,
            .byteOffset = data.dataOffsetInSource,
            .byteLength = std::max<std::int64_t>(data.byteLength, 0),
            .extents = carriesExtents ? std::optional(data.extents) : std::nullopt,
            .modifiedAt = candidate.fileName.modifiedAt,
            .notes = fmt::format("NTFS Deleted $MFT #{} ({} \u00B7 {})", candidate.recordIndex, kindText(data), path),
            .integrity = data.coversUpdateSequence ? RescueIntegrity::partial : RescueIntegrity::excellent,
        });
    }

    VolumeScanContext& volume_;
    const NTFSVBR& vbr_;
    std::uint64_t mftStart_;
    int consecutiveGaps_ = 0;
    std::vector<Candidate> candidates_;
    DirectoryMap directories_;
};

void scanVolume(VolumeScanContext& volume, std::int64_t maxMFTRecords) {
    const auto bootSector = volume.readExact(volume.volumeOffset(), bootSectorLength);
    // A volume that cannot be read or is not NTFS gives no items and is not reported as an error.
    if (!bootSector) return;
    const auto vbr = parseVBR(*bootSector);
    if (!vbr) return;
    // The geometry counts from the start of the volume, while reads use positions on the source.
    // In the fixture images 4 * 4,096 = 16,384 becomes 1,064,960.
    const auto mftStart = volume.onSource(vbr->mftByteOffset());
    // At least one whole record must lie there, or there is nothing to walk.
    if (!mftStart || !volume.holds(*mftStart, static_cast<std::uint64_t>(vbr->mftRecordSize))) return;
    VolumeScan(volume, *vbr, *mftStart).run(maxMFTRecords);
}

}  // namespace

std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  std::int64_t maxMFTRecords,
                                                  const DeletedEntryScan::ShouldCancel& shouldCancel,
                                                  const DeletedEntryScan::OnItemFound& onItemFound) {
    // The limit is captured by value and passed anew for each volume, so one volume's records do
    // not use up another's.
    return DeletedEntryScan::scanDeletedFiles(
        sourcePath, sourceFD, partitionOffset, shouldCancel, onItemFound,
        [maxMFTRecords](VolumeScanContext& volume) { scanVolume(volume, maxMFTRecords); });
}

std::optional<NTFSVBR> parseVBR(std::span<const std::uint8_t> bytes) {
    // The size check comes first because the fixed offsets below, up to byte 511, rely on it.
    if (bytes.size() < bootSectorLength || bytes[510] != 0x55 || bytes[511] != 0xAA) return std::nullopt;
    if (!holdsASCII(bytes, 3, oemIdentifier)) return std::nullopt;
    const std::uint16_t bytesPerSector = RawSourceReader::readUInt16LE(bytes, 11);
    const std::uint8_t sectorsPerCluster = bytes[13];
    const std::uint64_t mftCluster = RawSourceReader::readUInt64LE(bytes, 48);
    const bool validSectorSize =
        bytesPerSector == 512 || bytesPerSector == 1024 || bytesPerSector == 2048 || bytesPerSector == 4096;
    // A cluster must be a power of two sectors. MFT cluster 0 is refused, since the boot sector
    // itself lies there.
    if (!validSectorSize || sectorsPerCluster == 0 || !std::has_single_bit(sectorsPerCluster) || mftCluster == 0) {
        return std::nullopt;
    }
    const auto size = recordSize(bytes[64], std::int64_t{bytesPerSector} * sectorsPerCluster);
    // The clusters-per-record form has no limit of its own: a stored 1 with 65,536-byte clusters
    // gives 65,536, which is rejected here.
    if (!size || *size < smallestRecord || *size > largestRecord) return std::nullopt;
    return NTFSVBR{bytesPerSector, sectorsPerCluster, mftCluster, *size};
}

// Works from the innermost folder outwards, putting each name in front of the path. For "a.txt"
// with parent 8, and record 8 named "Docs" with parent 5, the result is "Docs/a.txt". parentRef
// has to be a plain record index, as the map is keyed by those.
std::string reconstructRelativePath(const std::string& fileName, std::uint64_t parentRef,
                                    const DirectoryMap& directoryMap) {
    std::string path = fileName;
    std::unordered_set<std::uint64_t> visited;
    std::size_t depth = 0;
    for (std::uint64_t parent = parentRef; parent != rootRecord && depth < deepestPath; ++depth) {
        // A second visit to the same record means the parents form a loop. The path keeps the
        // names gathered so far.
        if (!visited.insert(parent).second) break;
        const auto directory = directoryMap.find(parent);
        // An unknown parent also ends the path, which then starts at the outermost folder found;
        // with no folder known it is just the file name.
        if (directory == directoryMap.end() || directory->second.name == ".") break;
        path = directory->second.name + "/" + path;
        parent = directory->second.parentRecordIndex;
    }
    return path;
}

}  // namespace pelorin::NTFSDeletedEntryScanner
