#pragma once
// The directory walk FAT32 and exFAT volumes share: breadth-first from the root, each directory
// cluster read once, a directory's next cluster looked up in the first FAT, the walk ending at the
// cluster limit or on cancellation. A volume kind says how a FAT entry names the next cluster and
// reads a directory cluster's entries.

#include <cstdint>
#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "PelorinCore/Engine/CheckedArithmetic.hpp"
#include "PelorinCore/Engine/DeletedEntryScan.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::DeletedEntryScan {

// A deleted file as its FAT32 or exFAT directory entry describes it.
struct DeletedClusterFile {
    std::string_view fileSystem;  // as the notes name it
    std::string name;
    std::string relativePath;
    std::uint32_t firstCluster = 0;
    std::int64_t length = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    // The entry itself says the content lay in consecutive clusters (exFAT's NoFatChain).
    bool storedContiguously = false;
};

// Both file systems free a deleted file's chain, so its content is taken to lie in one run from its
// first cluster, at `position` on the source. `recordedLength` is the size the entry states; when
// the run holds less, the notes say how much is missing.
void deliverDeletedClusterFile(VolumeScanContext& volume, std::uint64_t position, const DeletedClusterFile& file,
                               std::uint64_t recordedLength, RescueIntegrity integrity);

struct PendingDirectory {
    std::uint32_t cluster = 0;
    std::string path;
    bool followFATChain = true;  // false: the directory's clusters are queued one by one
};

template <class Geometry>
class ClusterDirectoryWalk {
public:
    ClusterDirectoryWalk(const ClusterDirectoryWalk&) = delete;
    ClusterDirectoryWalk& operator=(const ClusterDirectoryWalk&) = delete;

    void run(std::uint32_t rootCluster, std::int64_t maxClustersToScan) {
        queue_.push_back({rootCluster, ""});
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

protected:
    ClusterDirectoryWalk(VolumeScanContext& volume, const Geometry& geometry) : volume_(volume), geometry_(geometry) {}
    virtual ~ClusterDirectoryWalk() = default;

    // The cluster a FAT entry names next; absent at the end of a chain and for a number that
    // names no cluster of the volume.
    virtual std::optional<std::uint32_t> chainedCluster(std::uint32_t fatEntry) const = 0;
    // False when the scan was cancelled in the middle of the cluster.
    virtual bool walkEntries(std::span<const std::uint8_t> cluster, const std::string& prefix) = 0;
    // Whether the volume's allocation records give any of `count` clusters from `first` to a file
    // that exists; false when they cannot tell.
    virtual bool anyClusterInUse(std::uint32_t first, std::uint64_t count) const = 0;

    void queueDirectory(PendingDirectory directory) { queue_.push_back(std::move(directory)); }

    // A run that passes the end of the volume (as its boot sector sizes it, or of the source when
    // that ends first) is listed with the bytes that lie inside and graded partial, so a file whose
    // tail is gone is never dropped unseen, and never takes bytes of the partition behind it. A
    // run that crosses clusters of existing files cannot be the deleted file alone: its content was
    // most likely fragmented, and the item is graded so.
    void deliver(DeletedClusterFile file) {
        const auto position = volume_.onSource(geometry_.byteOffset(file.firstCluster));
        const std::uint64_t end = volumeEnd();
        if (!position || *position >= end) return;
        const auto recorded = static_cast<std::uint64_t>(file.length);
        const std::uint64_t onSource = std::min(recorded, end - *position);
        const auto clusterSize = static_cast<std::uint64_t>(geometry_.clusterSizeBytes());
        const std::uint64_t clusters = onSource / clusterSize + (onSource % clusterSize != 0 ? 1 : 0);
        const bool crossesLiveFiles = !file.storedContiguously && anyClusterInUse(file.firstCluster, clusters);
        file.length = static_cast<std::int64_t>(onSource);
        deliverDeletedClusterFile(volume_, *position, file, recorded,
                                  crossesLiveFiles || onSource < recorded ? RescueIntegrity::partial
                                                                          : RescueIntegrity::excellent);
    }

    // Reads `length` bytes of an allocation table at `inVolume` in pieces, in order, while `visit`
    // answers false; true once it answered true. An unreadable piece ends the reading.
    bool anyPieceOf(std::uint64_t inVolume, std::uint64_t length,
                    const std::function<bool(std::span<const std::uint8_t>, std::uint64_t)>& visit) const {
        constexpr std::uint64_t tablePiece = 65'536;
        for (std::uint64_t done = 0; done < length;) {
            const std::uint64_t count = std::min(tablePiece, length - done);
            const auto position = volume_.onSource(checkedAdd(inVolume, done));
            const auto piece = position ? volume_.readExact(*position, static_cast<std::int64_t>(count)) : std::nullopt;
            if (!piece) return false;
            if (visit(*piece, done)) return true;
            done += count;
        }
        return false;
    }

    VolumeScanContext& volume_;
    const Geometry& geometry_;

private:
    std::uint64_t volumeEnd() const {
        const auto end = volume_.onSource(geometry_.volumeByteLength());
        return end ? std::min(*end, volume_.totalBytes()) : volume_.totalBytes();
    }

    std::optional<std::vector<std::uint8_t>> readCluster(std::uint32_t cluster) const {
        const auto position = volume_.onSource(geometry_.byteOffset(cluster));
        if (!position) return std::nullopt;
        return volume_.readExact(*position, geometry_.clusterSizeBytes());
    }

    // The rest of a directory is queued behind the directories already waiting.
    void queueNextInChain(const PendingDirectory& directory) {
        const auto position = volume_.onSource(geometry_.fatEntryByteOffset(directory.cluster));
        if (!position) return;
        const auto entry = volume_.readExact(*position, 4);
        if (!entry) return;
        const auto next = chainedCluster(RawSourceReader::readUInt32LE(*entry, 0));
        if (next && *next != directory.cluster && !visited_.contains(*next)) {
            queue_.push_back({*next, directory.path, true});
        }
    }

    std::deque<PendingDirectory> queue_;
    std::unordered_set<std::uint32_t> visited_;
};

}  // namespace pelorin::DeletedEntryScan
