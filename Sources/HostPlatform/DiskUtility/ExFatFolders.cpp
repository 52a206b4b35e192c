#include "HostPlatform/DiskUtility/ExFatFolders.hpp"

#include <algorithm>

namespace host {
namespace {

constexpr std::uint64_t kLongestFolder = 256ULL << 20;
constexpr std::size_t kEntryBytes = 32;
constexpr unsigned char kEndOfFolder = 0x00;
constexpr unsigned char kFileEntry = 0x85;
constexpr unsigned char kStreamEntry = 0xc0;
constexpr std::uint64_t kFolderAttribute = 0x10;
constexpr std::uint64_t kNoFatChain = 0x02;

}  // namespace

void ExFatFolderEntries::add(std::string_view cluster) {
    for (std::size_t at = 0; at + kEntryBytes <= cluster.size() && !ended_; at += kEntryBytes) {
        addEntry(cluster.substr(at, kEntryBytes));
    }
}

void ExFatFolderEntries::addEntry(std::string_view entry) {
    const auto type = static_cast<unsigned char>(entry[0]);
    // A folder's file entry is followed by its stream entry, which says where its clusters are.
    if (!fileEntry_.empty() && type == kStreamEntry) {
        folders_.push_back({littleEndian(entry, 20, 4), std::min(littleEndian(entry, 24, 8), kLongestFolder),
                            (littleEndian(entry, 1, 1) & kNoFatChain) != 0});
    }
    fileEntry_.clear();
    if (type == kEndOfFolder) {
        ended_ = true;
    } else if (type == kFileEntry && (littleEndian(entry, 4, 2) & kFolderAttribute) != 0) {
        fileEntry_ = entry;
    } else if (type == kFileEntry) {
        ++files_;
    }
}

void readExFatFolders(Records& records, const ClusterTable& table, std::vector<ExFatFolder> folders,
                      std::unordered_set<std::uint64_t> passed, FolderCount& count) {
    // Each cluster is read once however many entries name it, and a folder ends at a cluster read before: the
    // walk ends within the volume's clusters.
    std::unordered_set<std::uint64_t> queued;
    const auto queue = [&](const std::vector<ExFatFolder>& found) {
        count.folders += found.size();
        for (const auto& folder : found) {
            if (table.onVolume(folder.firstCluster) && !passed.contains(folder.firstCluster) &&
                queued.insert(folder.firstCluster).second) {
                folders.push_back(folder);
            }
        }
    };
    const auto named = std::move(folders);
    folders.clear();
    queue(named);
    while (!folders.empty() && !records.stop()) {
        const auto folder = folders.back();
        folders.pop_back();
        std::vector<DeviceByteRange> clusters;
        if (folder.contiguous) {
            const auto clusterCount = table.clustersOf(folder.length);
            for (auto cluster = folder.firstCluster; cluster - folder.firstCluster < clusterCount &&
                                                     table.onVolume(cluster) && passed.insert(cluster).second;
                 ++cluster) {
                clusters.push_back(table.clusterRange(cluster));
            }
        } else {
            clusters = table.chain(records, "a folder", folder.firstCluster, table.clustersOf(folder.length), passed);
        }
        // Every cluster of the folder is read, past its end-of-folder entry too: a pass vouches for them all.
        ExFatFolderEntries entries;
        if (!readEach(records, "a folder", clusters, [&](std::string_view bytes) { entries.add(bytes); })) return;
        count.files += entries.files();
        queue(entries.folders());
    }
}

}  // namespace host
