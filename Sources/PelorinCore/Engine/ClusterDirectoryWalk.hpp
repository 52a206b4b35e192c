#pragma once
// The directory walk FAT32 and exFAT volumes share: breadth-first from the root, each directory
// cluster read once, a directory's next cluster looked up in the first FAT, the walk ending at the
// cluster limit or on cancellation. A volume kind says how a FAT entry names the next cluster and
// reads a directory cluster's entries.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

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
};

// Both file systems free a deleted file's chain, so its content is taken to lie in one run from its
// first cluster, at `firstClusterInVolume`; nothing is delivered when that run does not lie whole
// on the source.
void deliverDeletedClusterFile(VolumeScanContext& volume, std::optional<std::uint64_t> firstClusterInVolume,
                               const DeletedClusterFile& file);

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

    void queueDirectory(PendingDirectory directory) { queue_.push_back(std::move(directory)); }

    void deliver(const DeletedClusterFile& file) {
        deliverDeletedClusterFile(volume_, geometry_.byteOffset(file.firstCluster), file);
    }

    VolumeScanContext& volume_;
    const Geometry& geometry_;

private:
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
