#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "HostPlatform/DiskUtility/ExFatFolders.hpp"
#include "HostPlatform/DiskUtility/RecordRegions.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace host {
namespace {

// A region is read this far: the tables of a volume of several terabytes.
constexpr std::uint64_t kLongestRegion = 512ULL << 20;
// The root folder's clusters read for the records named in it.
constexpr std::uint64_t kRootFolderClusters = 64;
// The most a folder of FAT holds (65,536 entries), and exFAT's up-case table (a 16-bit character each of 65,536).
constexpr std::uint64_t kLongestFatFolder = 65536 * 32;
constexpr std::uint64_t kLongestUpcaseTable = 65536 * 2;

// exFAT: its boot sector names its tables and root folder; the root folder's entries name the bitmaps (one per
// table) and the up-case table.
RecordReads readExFat(const RecordDevice& device, RecordScope scope) {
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
    ClusterTable table;
    table.tableAt = littleEndian(*boot, 80, 4) * sector;
    table.heapAt = littleEndian(*boot, 88, 4) * sector;
    table.clusterBytes = sector << clusterShift;
    table.clusterCount = littleEndian(*boot, 92, 4);
    const auto bitmapBytes = table.clusterCount / 8 + (table.clusterCount % 8 != 0 ? 1 : 0);
    const auto tableBytes = littleEndian(*boot, 84, 4) * sector;
    table.fitTo(tableBytes, records.end());
    records.readThrough({"the allocation table", {table.tableAt, tableBytes * fats}});
    if (records.stop()) return records.result();

    std::unordered_set<std::uint64_t> rootClusters;
    const auto root =
        table.chain(records, "the root folder", littleEndian(*boot, 96, 4), kRootFolderClusters, rootClusters);
    std::vector<std::pair<std::string, std::string>> entries;  // (name, entry) of the bitmaps and up-case table
    std::vector<ExFatFolder> folders;
    std::size_t bitmaps = 0;
    bool upcase = false;
    for (const auto& range : root) {
        if (records.stop()) return records.result();
        const auto folder = records.bytes("the root folder", range);
        if (!folder) return records.result();
        if (scope == RecordScope::recordsAndFolders) {
            const auto found = exfatSubfolders(*folder);
            folders.insert(folders.end(), found.begin(), found.end());
        }
        bool ended = false;
        for (std::size_t at = 0; at + 32 <= folder->size() && !ended; at += 32) {
            const auto type = static_cast<unsigned char>((*folder)[at]);
            ended = type == 0;
            if (type == 0x81 && bitmaps < fats) {
                ++bitmaps;
                entries.emplace_back("the allocation bitmap", folder->substr(at, 32));
            }
            if (type == 0x82 && !upcase) {
                upcase = true;
                entries.emplace_back("the up-case table", folder->substr(at, 32));
            }
        }
        if (ended) break;
    }
    // Each is read as far as the volume needs it, whatever length its entry states.
    for (const auto& [name, entry] : entries) {
        if (records.stop()) break;
        const auto longest = name == "the up-case table" ? kLongestUpcaseTable : bitmapBytes;
        readChain(records, table, name, littleEndian(entry, 20, 4), std::min(littleEndian(entry, 24, 8), longest));
    }
    if (scope == RecordScope::recordsAndFolders) readExFatFolders(records, table, std::move(folders), rootClusters);
    return records.result();
}

// FAT12/16/32: its boot sector names its tables and the root folder (a region of its own, or FAT32's cluster).
RecordReads readFat(const RecordDevice& device) {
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
    const auto tablesAt = reserved * sector;
    const auto tableBytes = fatSectors * sector;
    const auto tablesEnd = tablesAt + fats * tableBytes;
    records.readThrough({"the allocation tables", {tablesAt, tablesEnd - tablesAt}});
    if (records.stop()) return records.result();
    const auto rootFolderBytes = rootEntries * 32;
    if (rootFolderBytes != 0) {
        records.readThrough({"the root folder", {tablesEnd, rootFolderBytes}});
        return records.result();
    }
    // FAT32: the root folder is a chain of clusters like a file's.
    const auto dataAt = tablesEnd;
    ClusterTable table{tablesAt, dataAt, clusterSectors * sector, 0, 0x0fffffff};
    const auto dataSectors = totalSectors > dataAt / sector ? totalSectors - dataAt / sector : 0;
    table.clusterCount = dataSectors / clusterSectors;
    table.fitTo(tableBytes, records.end());
    readChain(records, table, "the root folder", littleEndian(*boot, 44, 4), kLongestFatFolder);
    return records.result();
}

// ext2/3/4: the superblock, and the group descriptors after it (where they are kept together).
RecordReads readExt(const RecordDevice& device) {
    Records records(device);
    const auto super = records.bytes("the superblock", {1024, 1024});
    if (!super) return records.result();
    const auto logBlock = littleEndian(*super, 24, 4);
    const auto perGroup = littleEndian(*super, 32, 4);
    if (littleEndian(*super, 56, 2) != 0xef53 || logBlock > 6 || perGroup == 0) {
        records.notLocated();
        return records.result();
    }
    const std::uint64_t block = 1024ULL << logBlock;
    const auto incompat = littleEndian(*super, 96, 4);
    constexpr std::uint64_t kMetaGroups = 0x10;
    constexpr std::uint64_t k64Bit = 0x80;
    auto blocks = littleEndian(*super, 4, 4);
    std::uint64_t descriptorBytes = 32;
    if ((incompat & k64Bit) != 0) {
        blocks |= littleEndian(*super, 336, 4) << 32;
        descriptorBytes = std::max<std::uint64_t>(littleEndian(*super, 254, 2), 32);
    }
    if (blocks == 0) {
        records.notLocated();
        return records.result();
    }
    records.endAt(saturatingProduct(blocks, block));
    // With meta groups the descriptors lie spread over the volume, one block per group of groups.
    if ((incompat & kMetaGroups) != 0) return records.result();
    const auto firstBlock = littleEndian(*super, 20, 4);
    const auto groupedBlocks = blocks > firstBlock ? blocks - firstBlock : 0;
    const auto groups = groupedBlocks / perGroup + (groupedBlocks % perGroup != 0 ? 1 : 0);
    records.readThrough({"the group descriptors", {(firstBlock + 1) * block, saturatingProduct(groups, descriptorBytes)}});
    return records.result();
}

}  // namespace

RecordDevice recordDeviceAt(const std::string& path) {
    const FileDescriptor device(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    const auto end = device.isOpen() ? ::lseek(device.get(), 0, SEEK_END) : -1;
    return {end > 0 ? static_cast<std::uint64_t>(end) : 0,
            [path](DeviceByteRange range) { return bytesOf(path, range); },
            [path](DeviceByteRange range) -> std::optional<std::optional<std::string>> {
                if (!FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)).isOpen()) {
                    return std::nullopt;
                }
                return firstFailedRead(path, range, kLongestRegion);
            }};
}

RecordReads readFileSystemRecords(std::string_view fileSystemType, const RecordDevice& device, RecordScope scope) {
    if (fileSystemType == "exfat") return readExFat(device, scope);
    if (fileSystemType == "vfat" || fileSystemType == "msdos") return readFat(device);
    if (fileSystemType == "ext2" || fileSystemType == "ext3" || fileSystemType == "ext4") return readExt(device);
    return {};
}

}  // namespace host
