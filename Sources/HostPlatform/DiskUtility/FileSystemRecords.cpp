#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <vector>

#include "HostPlatform/FileDescriptor.hpp"

namespace host {
namespace {

// A region is read this far: the tables of a volume of several terabytes.
constexpr std::uint64_t kLongestRegion = 512ULL << 20;
// A chain of clusters is followed this far, and a folder's entries read this far, for the records in it.
constexpr std::size_t kLongestChain = 1 << 16;
constexpr std::size_t kRootFolderClusters = 64;

std::uint64_t littleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    if (at + width > bytes.size()) return 0;
    for (std::size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Region {
    std::string name;  // "the allocation bitmap"
    DeviceByteRange range;
};

class Records {
public:
    explicit Records(const RecordDevice& device) : device_(device) {}

    // The bytes of `range` of the record `name`; none when they could not be had (`result()` says why).
    std::optional<std::string> bytes(const std::string& name, DeviceByteRange range) {
        const auto read = device_.bytesOf(range);
        if (!read) {
            located_ = false;
            return std::nullopt;
        }
        if (read->failure) {
            fail(name, *read->failure);
            return std::nullopt;
        }
        return read->bytes;
    }

    void readThrough(const Region& region) {
        if (failed() || region.range.length == 0) return;
        const auto failure = device_.firstFailedRead(region.range);
        if (!failure) {
            located_ = false;
        } else if (*failure) {
            fail(region.name, **failure);
        }
    }

    void notLocated() { located_ = false; }
    bool failed() const { return result_.outcome == RecordReads::Outcome::failed; }
    bool stop() const { return failed() || !located_; }

    RecordReads result() const {
        if (failed() || located_) return result_;
        return {};
    }

private:
    void fail(const std::string& name, const std::string& failure) {
        result_ = {RecordReads::Outcome::failed, fmt::format("reading {} failed at {}", name, failure)};
    }

    const RecordDevice& device_;
    RecordReads result_{RecordReads::Outcome::allRead, ""};
    bool located_ = true;
};

// A table of 32-bit cluster entries (exFAT's, FAT32's): the clusters a chain from `first` runs through, as
// ranges of the device, ending where the table says it ends or where it points off the volume.
struct ClusterTable {
    std::uint64_t tableAt = 0;
    std::uint64_t heapAt = 0;
    std::uint64_t clusterBytes = 0;
    std::uint64_t clusterCount = 0;
    std::uint32_t mask = 0xffffffff;

    bool onVolume(std::uint64_t cluster) const { return cluster >= 2 && cluster < clusterCount + 2; }
    DeviceByteRange clusterRange(std::uint64_t cluster) const {
        return {heapAt + (cluster - 2) * clusterBytes, clusterBytes};
    }

    std::vector<DeviceByteRange> chain(Records& records, const std::string& name, std::uint64_t first,
                                       std::size_t longest) const {
        std::vector<DeviceByteRange> ranges;
        for (auto cluster = first; onVolume(cluster) && ranges.size() < longest;) {
            ranges.push_back(clusterRange(cluster));
            const auto entry = records.bytes(name + "'s allocation table entry", {tableAt + cluster * 4, 4});
            if (!entry) break;
            const auto next = littleEndian(*entry, 0, 4) & mask;
            if (next == cluster) break;
            cluster = next;
        }
        return ranges;
    }
};

void readChain(Records& records, const ClusterTable& table, const std::string& name, std::uint64_t first,
               std::uint64_t length) {
    std::uint64_t left = length;
    for (const auto& range : table.chain(records, name, first, kLongestChain)) {
        if (records.stop() || left == 0) return;
        records.readThrough({name, {range.offset, std::min(range.length, left)}});
        left -= std::min(range.length, left);
    }
}

// exFAT: its boot sector names its tables and root folder; the root folder's entries name the bitmap and up-case
// table.
RecordReads readExFat(const RecordDevice& device) {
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
    if (boot->substr(3, 8) != "EXFAT   " || sectorShift < 9 || sectorShift > 12 || sectorShift + clusterShift > 25 ||
        fats < 1 || fats > 2) {
        records.notLocated();
        return records.result();
    }
    const std::uint64_t sector = 1ULL << sectorShift;
    ClusterTable table;
    table.tableAt = littleEndian(*boot, 80, 4) * sector;
    table.heapAt = littleEndian(*boot, 88, 4) * sector;
    table.clusterBytes = sector << clusterShift;
    table.clusterCount = littleEndian(*boot, 92, 4);
    records.readThrough({"the allocation table", {table.tableAt, littleEndian(*boot, 84, 4) * sector * fats}});
    if (records.stop()) return records.result();

    const auto root = table.chain(records, "the root folder", littleEndian(*boot, 96, 4), kRootFolderClusters);
    std::vector<std::pair<std::string, std::string>> entries;  // (name, entry) of the bitmaps and up-case table
    for (const auto& range : root) {
        if (records.stop()) return records.result();
        const auto folder = records.bytes("the root folder", range);
        if (!folder) return records.result();
        bool ended = false;
        for (std::size_t at = 0; at + 32 <= folder->size() && !ended; at += 32) {
            const auto type = static_cast<unsigned char>((*folder)[at]);
            ended = type == 0;
            if (type == 0x81) entries.emplace_back("the allocation bitmap", folder->substr(at, 32));
            if (type == 0x82) entries.emplace_back("the up-case table", folder->substr(at, 32));
        }
        if (ended) break;
    }
    for (const auto& [name, entry] : entries) {
        if (records.stop()) break;
        readChain(records, table, name, littleEndian(entry, 20, 4), littleEndian(entry, 24, 8));
    }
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
        reserved == 0 || fatSectors == 0) {
        records.notLocated();
        return records.result();
    }
    const auto tablesAt = reserved * sector;
    const auto tablesEnd = tablesAt + fats * fatSectors * sector;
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
    readChain(records, table, "the root folder", littleEndian(*boot, 44, 4), UINT64_MAX);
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
    // With meta groups the descriptors lie spread over the volume, one block per group of groups.
    if ((incompat & kMetaGroups) != 0) return records.result();
    const auto firstBlock = littleEndian(*super, 20, 4);
    const auto groups = blocks > firstBlock ? (blocks - firstBlock + perGroup - 1) / perGroup : 0;
    records.readThrough({"the group descriptors", {(firstBlock + 1) * block, groups * descriptorBytes}});
    return records.result();
}

}  // namespace

RecordDevice recordDeviceAt(const std::string& path) {
    return {[path](DeviceByteRange range) { return bytesOf(path, range); },
            [path](DeviceByteRange range) -> std::optional<std::optional<std::string>> {
                if (!FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)).isOpen()) {
                    return std::nullopt;
                }
                return firstFailedRead(path, range, kLongestRegion);
            }};
}

RecordReads readFileSystemRecords(std::string_view fileSystemType, const RecordDevice& device) {
    if (fileSystemType == "exfat") return readExFat(device);
    if (fileSystemType == "vfat" || fileSystemType == "msdos") return readFat(device);
    if (fileSystemType == "ext2" || fileSystemType == "ext3" || fileSystemType == "ext4") return readExt(device);
    return {};
}

}  // namespace host
