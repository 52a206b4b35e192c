/*
 * Hunts for volumes in three passes over one open descriptor, each filing its finds in a map keyed
 * by byte offset. Passes insert only where the key is still free, so their order decides which
 * description of an offset survives, and the map's own order sorts the result. A set of offsets
 * already tried keeps the lost-volume pass from probing a place twice and ends the recursion from
 * a backup superblock to its volume. Cancellation is polled before each header probe.
 */
#include "PelorinCore/Engine/LostPartitionHunter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "PelorinCore/Engine/GPTPartitionArray.hpp"
#include "PelorinCore/Engine/PartitionTableScanner.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/SourceDescriptor.hpp"
#include "PelorinCore/Engine/VolumeHeaderProbe.hpp"

namespace pelorin::LostPartitionHunter {
namespace {

using Candidates = std::map<std::uint64_t, DiscoveredVolumeCandidate>;

// hunt() turns smaller sources away, which keeps `total_ - probeReach` in probeLost from wrapping
// below zero.
constexpr std::uint64_t smallestSource = 4096;
// A probe needs this much of the source from its offset.
constexpr std::uint64_t probeReach = 4096;
constexpr std::uint64_t mebibyte = 1'048'576;
// Where partitioning tools have put volumes: sector 0, sector 63, 1 MiB, 20 KiB and 200 MiB + 20 KiB.
constexpr std::uint64_t wellKnownOffsets[] = {0, 32'256, mebibyte, 20'480, 209'735'680};

class Hunt {
public:
    Hunt(int fd, std::uint64_t total, const std::function<bool()>& shouldCancel)
        : fd_(fd), total_(total), blockSize_(RawSourceReader::blockSize(fd)), shouldCancel_(shouldCancel) {}

    // Each pass polls for cancellation itself, so after one stops the later ones still start and
    // return at their first check, as long as the callback keeps answering true.
    std::vector<DiscoveredVolumeCandidate> run(std::uint64_t maxScanBytes) {
        probeActivePartitions();
        probeBackupGPT();
        probeLostVolumes(std::min(maxScanBytes, total_));
        std::vector<DiscoveredVolumeCandidate> sorted;
        // Moving the candidates out leaves the map with hollow values, so a Hunt serves for one
        // run only.
        for (auto& [offset, candidate] : found_) sorted.push_back(std::move(candidate));
        return sorted;
    }

private:
    // An empty function means that the hunt cannot be cancelled.
    bool cancelled() const { return shouldCancel_ && shouldCancel_(); }

    // Keeps only the candidate and drops any hint that the header is a backup; probeLost alone
    // follows such hints.
    std::optional<DiscoveredVolumeCandidate> probe(std::uint64_t offset, const ProbeFallback& fallback) const {
        return probeVolumeHeader(fd_, offset, total_, blockSize_, fallback).candidate;
    }

    void probeActivePartitions() {
        for (const auto& slice : PartitionTableScanner::discoverPartitionOffsets(fd_)) {
            if (cancelled()) return;
            const auto candidate =
                probe(slice.byteOffset, {VolumeDiscoveryStatus::activePartition, slice.name, slice.byteLength});
            if (candidate) found_.try_emplace(slice.byteOffset, *candidate);
        }
    }

    // A partition the backup table records is reported even when its header says nothing.
    void probeBackupGPT() {
        for (const auto& slice : scanBackupGPT()) {
            if (cancelled()) return;
            // Skips the read for places the live table already gave, and for a second entry of the
            // backup table with the same start.
            if (found_.contains(slice.byteOffset)) continue;
            auto candidate = probe(slice.byteOffset, {VolumeDiscoveryStatus::backupGPT, slice.name, slice.byteLength});
            found_.try_emplace(slice.byteOffset, candidate ? std::move(*candidate)
                                                           : DiscoveredVolumeCandidate{
                                                                 .id = fmt::format("bgpt-{}", slice.byteOffset),
                                                                 .fileSystem = "GPT",
                                                                 .label = slice.name,
                                                                 .byteOffset = slice.byteOffset,
                                                                 .estimatedBytes = slice.byteLength,
                                                                 .status = VolumeDiscoveryStatus::backupGPT,
                                                                 .notes = "Recovered from Backup GPT at end of disk",
                                                             });
        }
    }

    // The first sector size whose table names a partition wins; the slices are not deduplicated.
    std::vector<DiscoveredPartitionSlice> scanBackupGPT() const {
        // A block size of 4096 is tried first when the source reports it; otherwise 512 leads. The
        // size also decides where the header is sought, at total_ - 512 or total_ - 4096, so a
        // wrong guess looks in another place.
        const std::uint64_t sizes[2] = {blockSize_ == 4096 ? 4096u : 512u, blockSize_ == 4096 ? 512u : 4096u};
        for (const std::uint64_t sectorSize : sizes) {
            if (total_ < sectorSize) continue;
            const auto entries =
                GPTPartitionArray::readEntries(fd_, total_, blockSize_, total_ - sectorSize, sectorSize);
            if (!entries || entries->empty()) continue;
            std::vector<DiscoveredPartitionSlice> slices;
            for (const auto& entry : *entries) {
                // Entry indexes count from 0 and the made-up names from 1: an unnamed entry 0
                // becomes "Backup GPT Partition 1".
                std::string name =
                    entry.name.empty() ? fmt::format("Backup GPT Partition {}", entry.index + 1) : entry.name;
                slices.push_back({fmt::format("backup-gpt-{}", entry.index), "Backup GPT", std::move(name),
                                  entry.byteOffset, entry.byteLength});
            }
            return slices;
        }
        return {};
    }

    // The well-known offsets, bounded by the source alone, then a grid from 1 MiB whose stride
    // grows with the range so that large disks stay quick.
    void probeLostVolumes(std::uint64_t limit) {
        for (const std::uint64_t offset : wellKnownOffsets) {
            if (!probeLost(offset)) return;
        }
        if (limit < mebibyte + probeReach) return;
        // A limit of exactly 512 MiB still gets the 1 MiB stride and so 511 grid offsets, 1 to 511
        // MiB; one byte more makes the stride 4 MiB.
        const std::uint64_t stride = limit <= 512 * mebibyte    ? mebibyte
                                     : limit <= 4096 * mebibyte ? 4 * mebibyte
                                                                : 16 * mebibyte;
        const std::uint64_t lastStart = limit - probeReach;
        for (std::uint64_t offset = mebibyte;; offset += stride) {
            // Comparing the distance left avoids stepping past the end or overflowing the offset.
            // With a limit of 3 MiB, lastStart is 3 MiB - 4096: 1 and 2 MiB are probed, then less
            // than a stride is left. The check on the limit above keeps lastStart from falling
            // below the first offset.
            if (!probeLost(offset) || lastStart - offset < stride) return;
        }
    }

    // False when the hunt was cancelled.
    bool probeLost(std::uint64_t offset) {
        if (cancelled()) return false;
        // An offset that is skipped still counts as success, so the caller goes on. 1 MiB is both
        // well known and the grid's first offset, and the set lets it be read once.
        if (offset > total_ - probeReach || !tried_.insert(offset).second || found_.contains(offset)) return true;
        const auto found = probeVolumeHeader(fd_, offset, total_, blockSize_, lostFallback(offset));
        if (found.candidate) found_.try_emplace(offset, *found.candidate);
        if (found.backupOfVolumeAt) return probeVolumeOfBackup(offset, *found.backupOfVolumeAt);
        return true;
    }

    // A backup superblock stands for its volume: the volume is looked for where it begins, and
    // taken from the backup only when its own header there is gone.
    bool probeVolumeOfBackup(std::uint64_t backupOffset, std::uint64_t volumeStart) {
        if (!probeLost(volumeStart)) return false;
        // The volume may have been found just now, earlier in this pass, or by one of the passes
        // before; in each case that candidate stands and the backup is not needed.
        if (found_.contains(volumeStart)) return true;
        if (auto volume = volumeOfBackupSuperblock(fd_, backupOffset, volumeStart, total_, blockSize_,
                                                   lostFallback(volumeStart))) {
            found_.try_emplace(volumeStart, std::move(*volume));
        }
        return true;
    }

    ProbeFallback lostFallback(std::uint64_t offset) const {
        // With no better size from a header, the volume is taken to reach to the end of the
        // source. At offset 1,048,576 the label reads "Lost Volume @ 0x100000".
        return {VolumeDiscoveryStatus::lostDeleted, fmt::format("Lost Volume @ 0x{:X}", offset), total_ - offset};
    }

    int fd_;
    std::uint64_t total_;
    std::int64_t blockSize_;
    // Only a reference, so the caller's function must outlive the Hunt.
    const std::function<bool()>& shouldCancel_;
    Candidates found_;
    std::set<std::uint64_t> tried_;
};

}  // namespace

std::vector<DiscoveredVolumeCandidate> hunt(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                            std::uint64_t maxScanBytes, const std::function<bool()>& shouldCancel) {
    const SourceDescriptor source(sourcePath, sourceFD);
    // A source without a usable descriptor gives an empty list, not an exception.
    if (source.fd() < 0) return {};
    const std::uint64_t total = RawSourceReader::measureByteSize(source.fd());
    if (total < smallestSource) return {};
    return Hunt(source.fd(), total, shouldCancel).run(maxScanBytes);
}

}  // namespace pelorin::LostPartitionHunter
