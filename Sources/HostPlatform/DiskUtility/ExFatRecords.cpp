#include <algorithm>
#include <unordered_set>
#include <vector>

#include "HostPlatform/DiskUtility/ExFatFolders.hpp"
#include "HostPlatform/DiskUtility/RecordReaders.hpp"
#include "HostPlatform/DiskUtility/RecordRegions.hpp"

namespace host {
namespace {

// A boot region: the boot sector, eight extended boot sectors, the parameters, a reserved sector and the checksum.
constexpr std::uint64_t kBootRegionSectors = 12;
// The root folder's clusters read for the records named in it, where its folders are not walked.
constexpr std::uint64_t kRootFolderClusters = 64;
// The most an exFAT folder reaches, and the up-case table (a 16-bit character each of 65,536).
constexpr std::uint64_t kLongestFolder = 256ULL << 20;
constexpr std::uint64_t kLongestUpcaseTable = 65536 * 2;
constexpr unsigned char kBitmapEntry = 0x81;
constexpr unsigned char kUpcaseEntry = 0x82;

std::uint64_t roundedUp(std::uint64_t value, std::uint64_t unit) {
    return unit == 0 ? value : saturatingProduct(value / unit + (value % unit != 0 ? 1 : 0), unit);
}

}  // namespace

// Its boot sector names its boot regions, tables and root folder; the root folder's entries name the bitmaps (one
// per table) and the up-case table.
RecordReads readExFatRecords(const RecordDevice& device, RecordScope scope) {
    Records records(device);
    const auto boot = records.bytes("the boot sector", {0, 512});
    if (!boot) return records.result();
    if (boot->size() < 512) {
        records.notLocated();
        return records.result();
    }
    const auto sectorShift = static_cast<unsigned char>((*boot)[108]);
    const auto clusterShift = static_cast<unsigned char>((*boot)[109]);
    const auto fats = static_cast<unsigned char>((*boot)[110]);
    const auto volumeSectors = littleEndian(*boot, 72, 8);
    if (boot->substr(3, 8) != "EXFAT   " || sectorShift < 9 || sectorShift > 12 || sectorShift + clusterShift > 25 ||
        fats < 1 || fats > 2 || volumeSectors == 0) {
        records.notLocated();
        return records.result();
    }
    const std::uint64_t sector = 1ULL << sectorShift;
    records.endAt(saturatingProduct(volumeSectors, sector));
    records.readThrough({"the boot region", {0, kBootRegionSectors * sector}});
    records.readThrough({"the backup boot region", {kBootRegionSectors * sector, kBootRegionSectors * sector}});
    ClusterTable table;
    table.tableAt = littleEndian(*boot, 80, 4) * sector;
    table.heapAt = littleEndian(*boot, 88, 4) * sector;
    table.clusterBytes = sector << clusterShift;
    table.clusterCount = littleEndian(*boot, 92, 4);
    const auto tableBytes = littleEndian(*boot, 84, 4) * sector;
    table.fitTo(tableBytes, records.end());
    // Each table as far as the clusters need it, to the cluster its last entry lies in (where mkfs.exfat ends it):
    // a boot sector that states a table as long as the device is not taken at its word.
    const auto neededBytes = std::min(tableBytes, roundedUp((table.clusterCount + 2) * 4, table.clusterBytes));
    for (unsigned char copy = 0; copy < fats; ++copy) {
        records.readThrough({"the allocation table", {table.tableAt + copy * tableBytes, neededBytes}});
    }
    if (records.stop()) return records.result();

    const bool walk = scope == RecordScope::recordsAndFolders;
    std::unordered_set<std::uint64_t> rootClusters;
    const auto root = table.chain(records, "the root folder", littleEndian(*boot, 96, 4),
                                  walk ? table.clustersOf(kLongestFolder) : kRootFolderClusters, rootClusters);
    std::vector<std::pair<std::string, std::string>> entries;  // (name, entry) of the bitmaps and up-case table
    ExFatFolderEntries rootEntries;
    std::size_t bitmaps = 0;
    bool upcase = false;
    for (const auto& range : root) {
        if (records.stop()) return records.result();
        const auto folder = records.bytes("the root folder", range);
        if (!folder) return records.result();
        for (std::size_t at = 0; at + 32 <= folder->size() && !rootEntries.ended(); at += 32) {
            const auto type = static_cast<unsigned char>((*folder)[at]);
            if (type == 0) break;
            if (type == kBitmapEntry && bitmaps < fats) {
                ++bitmaps;
                entries.emplace_back("the allocation bitmap", folder->substr(at, 32));
            }
            if (type == kUpcaseEntry && !upcase) {
                upcase = true;
                entries.emplace_back("the up-case table", folder->substr(at, 32));
            }
        }
        rootEntries.add(*folder);
        if (rootEntries.ended() && !walk) break;
    }
    // Each is read as far as the volume needs it, whatever length its entry states.
    const auto bitmapBytes = table.clusterCount / 8 + (table.clusterCount % 8 != 0 ? 1 : 0);
    for (const auto& [name, entry] : entries) {
        if (records.stop()) break;
        const auto longest = name == "the up-case table" ? kLongestUpcaseTable : bitmapBytes;
        readChain(records, table, name, littleEndian(entry, 20, 4), std::min(littleEndian(entry, 24, 8), longest));
    }
    if (walk && !records.stop()) {
        FolderCount count{1, rootEntries.files()};
        readExFatFolders(records, table, rootEntries.folders(), rootClusters, count);
        records.counted(count);
    }
    return records.result();
}

}  // namespace host
