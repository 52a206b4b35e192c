#include "HostPlatform/DiskUtility/FatFolders.hpp"
#include "HostPlatform/DiskUtility/RecordReaders.hpp"
#include "HostPlatform/DiskUtility/RecordRegions.hpp"

namespace host {
namespace {

// The most a folder of FAT holds (65,536 entries).
constexpr std::uint64_t kLongestFatFolder = 65536 * 32;
// A volume of fewer clusters than this, and no FAT32, keeps 12-bit entries (fsck.fat tells them apart so too).
constexpr std::uint64_t kFewestFat16Clusters = 4085;
// FAT32's boot region: the boot sector, the FSInfo sector and the boot sector's second half, kept twice.
constexpr std::uint64_t kFat32BootRegionSectors = 3;

// FAT32's boot region and its backup, where the boot sector places them among the reserved sectors.
void readFat32BootRegions(Records& records, const std::string& boot, std::uint64_t sector, std::uint64_t reserved) {
    records.readThrough({"the boot region", {0, kFat32BootRegionSectors * sector}});
    const auto information = littleEndian(boot, 48, 2);
    if (information != 0 && information < reserved) {
        records.readThrough({"the FSInfo sector", {information * sector, sector}});
    }
    const auto backup = littleEndian(boot, 50, 2);
    if (backup != 0 && backup + kFat32BootRegionSectors <= reserved) {
        records.readThrough({"the backup boot region", {backup * sector, kFat32BootRegionSectors * sector}});
    }
}

}  // namespace

// Its boot sector names its tables and the root folder (a region of its own, or FAT32's cluster), and with `scope`
// the root folder's entries name the folders below it.
RecordReads readFatRecords(const RecordDevice& device, RecordScope scope) {
    Records records(device);
    const auto boot = records.bytes("the boot sector", {0, 512});
    if (!boot) return records.result();
    const auto sector = littleEndian(*boot, 11, 2);
    const auto clusterSectors = littleEndian(*boot, 13, 1);
    const auto reserved = littleEndian(*boot, 14, 2);
    const auto fats = littleEndian(*boot, 16, 1);
    const auto rootEntries = littleEndian(*boot, 17, 2);
    const auto fatSectors = littleEndian(*boot, 22, 2) != 0 ? littleEndian(*boot, 22, 2) : littleEndian(*boot, 36, 4);
    const auto totalSectors = littleEndian(*boot, 19, 2) != 0 ? littleEndian(*boot, 19, 2) : littleEndian(*boot, 32, 4);
    const bool powerOfTwo = sector != 0 && (sector & (sector - 1)) == 0 && clusterSectors != 0 &&
                            (clusterSectors & (clusterSectors - 1)) == 0;
    if (littleEndian(*boot, 510, 2) != 0xaa55 || !powerOfTwo || sector < 512 || sector > 4096 || fats == 0 ||
        reserved == 0 || fatSectors == 0 || totalSectors == 0) {
        records.notLocated();
        return records.result();
    }
    records.endAt(totalSectors * sector);
    const bool fat32 = rootEntries == 0;
    if (fat32) readFat32BootRegions(records, *boot, sector, reserved);
    const auto tablesAt = reserved * sector;
    const auto tableBytes = fatSectors * sector;
    const auto tablesEnd = tablesAt + fats * tableBytes;
    records.readThrough({"the allocation tables", {tablesAt, tablesEnd - tablesAt}});
    if (records.stop()) return records.result();
    const DeviceByteRange rootRegion{tablesEnd, rootEntries * 32};
    ClusterTable table{tablesAt, tablesEnd + (rootRegion.length + sector - 1) / sector * sector, clusterSectors * sector,
                       0, 0x0fffffff};
    const auto dataSectors = totalSectors > table.heapAt / sector ? totalSectors - table.heapAt / sector : 0;
    table.clusterCount = dataSectors / clusterSectors;
    if (!fat32) {
        table.entryBits = table.clusterCount < kFewestFat16Clusters ? 12 : 16;
        table.mask = table.entryBits == 12 ? 0xfff : 0xffff;
    }
    table.fitTo(tableBytes, records.end());
    const auto rootCluster = littleEndian(*boot, 44, 4);
    if (scope == RecordScope::records) {
        if (fat32) readChain(records, table, "the root folder", rootCluster, kLongestFatFolder);
        else records.readThrough({"the root folder", rootRegion});
        return records.result();
    }
    // The root folder, its own region or FAT32's chain of clusters like a file's, and every folder below it.
    std::unordered_set<std::uint64_t> rootClusters;
    const auto rootRanges = fat32 ? table.chain(records, "the root folder", rootCluster,
                                                table.clustersOf(kLongestFatFolder), rootClusters)
                                  : std::vector{rootRegion};
    FatFolderEntries root(fat32);
    if (!readEach(records, "the root folder", rootRanges, [&](std::string_view bytes) { root.add(bytes); })) {
        return records.result();
    }
    FolderCount count{1, root.files()};
    readFatFolders(records, table, fat32, root.folders(), rootClusters, count);
    records.counted(count);
    return records.result();
}

}  // namespace host
