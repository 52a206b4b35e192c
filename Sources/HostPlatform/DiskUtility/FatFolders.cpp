#include "HostPlatform/DiskUtility/FatFolders.hpp"

namespace host {
namespace {

constexpr std::size_t kEntryBytes = 32;
// The most a folder of FAT holds (65,536 entries).
constexpr std::uint64_t kLongestFolder = 65536 * kEntryBytes;
constexpr unsigned char kFreeEntry = 0x00;
constexpr unsigned char kDeletedEntry = 0xe5;
constexpr std::uint64_t kLongNameAttributes = 0x0f;
constexpr std::uint64_t kFolderAttribute = 0x10;
constexpr std::string_view kDot = ".          ";
constexpr std::string_view kDotDot = "..         ";

}  // namespace

void FatFolderEntries::add(std::string_view bytes) {
    for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
        const auto entry = bytes.substr(at, kEntryBytes);
        const auto first = static_cast<unsigned char>(entry[0]);
        const auto attributes = littleEndian(entry, 11, 1);
        if (first == kFreeEntry || first == kDeletedEntry || attributes == kLongNameAttributes) continue;
        const auto name = entry.substr(0, 11);
        if (name == kDot || name == kDotDot) continue;
        if ((attributes & kFolderAttribute) == 0) {
            ++files_;
            continue;
        }
        // FAT12/16 keep no high half of the first cluster: those bytes may hold anything.
        folders_.push_back(littleEndian(entry, 26, 2) | (fat32_ ? littleEndian(entry, 20, 2) << 16 : 0));
    }
}

void readFatFolders(Records& records, const ClusterTable& table, bool fat32, std::vector<std::uint64_t> folders,
                    std::unordered_set<std::uint64_t> passed, FolderCount& count) {
    // Each cluster is read once however many entries name it, and a chain ends at a cluster read before: the walk
    // ends within the volume's clusters.
    count.folders += folders.size();
    while (!folders.empty() && !records.stop()) {
        const auto first = folders.back();
        folders.pop_back();
        FatFolderEntries entries(fat32);
        const auto clusters = table.chain(records, "a folder", first, table.clustersOf(kLongestFolder), passed);
        if (!readEach(records, "a folder", clusters, [&](std::string_view bytes) { entries.add(bytes); })) return;
        count.files += entries.files();
        count.folders += entries.folders().size();
        for (const auto folder : entries.folders()) {
            if (table.onVolume(folder) && !passed.contains(folder)) folders.push_back(folder);
        }
    }
}

}  // namespace host
