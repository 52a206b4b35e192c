#include "HostPlatform/DiskUtility/ExFatFolders.hpp"

#include <algorithm>

namespace host {
namespace {

constexpr std::uint64_t kLongestFolder = 256ULL << 20;
constexpr unsigned char kFileEntry = 0x85;
constexpr unsigned char kStreamEntry = 0xc0;
constexpr std::uint64_t kFolderAttribute = 0x10;
constexpr std::uint64_t kNoFatChain = 0x02;

}  // namespace

std::vector<ExFatFolder> exfatSubfolders(std::string_view folderBytes) {
    std::vector<ExFatFolder> folders;
    // A file's entry is followed by its stream entry, which says where its clusters are.
    for (std::size_t at = 0; at + 64 <= folderBytes.size(); at += 32) {
        const auto type = static_cast<unsigned char>(folderBytes[at]);
        if (type == 0) break;
        if (type != kFileEntry || (littleEndian(folderBytes, at + 4, 2) & kFolderAttribute) == 0) continue;
        const auto stream = folderBytes.substr(at + 32, 32);
        if (static_cast<unsigned char>(stream[0]) != kStreamEntry) continue;
        folders.push_back({littleEndian(stream, 20, 4), std::min(littleEndian(stream, 24, 8), kLongestFolder),
                           (littleEndian(stream, 1, 1) & kNoFatChain) != 0});
    }
    return folders;
}

void readExFatFolders(Records& records, const ClusterTable& table, std::vector<ExFatFolder> folders,
                      std::unordered_set<std::uint64_t> passed) {
    // Each cluster is read once however many entries name it, and a folder ends at a cluster read before: the
    // walk ends within the volume's clusters.
    std::unordered_set<std::uint64_t> queued;
    const auto queue = [&](const std::vector<ExFatFolder>& found) {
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
            const auto count = table.clustersOf(folder.length);
            for (auto cluster = folder.firstCluster;
                 cluster - folder.firstCluster < count && table.onVolume(cluster) && passed.insert(cluster).second;
                 ++cluster) {
                clusters.push_back(table.clusterRange(cluster));
            }
        } else {
            clusters = table.chain(records, "a folder", folder.firstCluster, table.clustersOf(folder.length), passed);
        }
        for (const auto& range : clusters) {
            if (records.stop()) return;
            const auto bytes = records.bytes("a folder", range);
            if (!bytes) return;
            queue(exfatSubfolders(*bytes));
        }
    }
}

}  // namespace host
