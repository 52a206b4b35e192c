#include "HostPlatform/Linux/DiskContentProbe.hpp"

#include <blkid.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <limits>
#include <fmt/format.h>
#include <memory>
#include <optional>

#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/Linux/ProbeReads.hpp"

namespace host {
namespace {

struct ProbeFree {
    void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};
using Probe = std::unique_ptr<std::remove_pointer_t<blkid_probe>, ProbeFree>;

// Whether the open block device `fd` is still the attach the scan saw: a loop device's number is handed to the
// next attach once the one scanned was detached.
bool isScannedAttach(int fd, const BlockDevice& disk) {
    std::uint64_t sequence = 0;
    return !disk.diskSequence || (::ioctl(fd, BLKGETDISKSEQ, &sequence) == 0 && sequence == *disk.diskSequence);
}

// The disk's node, read-only: a block device with the disk's own number and attach, or a regular file standing
// for it (a test's tree).
int openDisk(const LinuxRoot& root, const BlockDevice& disk) {
    int fd = -1;
    do {
        fd = ::open((root / ("dev/" + disk.kernelName)).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info {};
    const bool usable = ::fstat(fd, &info) == 0 &&
                        (S_ISREG(info.st_mode) ||
                         (S_ISBLK(info.st_mode) &&
                          fmt::format("{}:{}", major(info.st_rdev), minor(info.st_rdev)) == disk.deviceNumber &&
                          isScannedAttach(fd, disk)));
    if (!usable) {
        ::close(fd);
        return -1;
    }
    // A disk image's file may have been written beside the device (no write through it drops what the kernel
    // kept of the device's blocks while another program holds it open): what is read is the file's now.
    if (!disk.backingFile.empty()) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return fd;
}

std::string value(blkid_probe probe, const char* name) {
    const char* data = nullptr;
    if (blkid_probe_lookup_value(probe, name, &data, nullptr) != 0 || data == nullptr) return {};
    return data;
}

std::string text(const char* data) { return data != nullptr ? data : ""; }

// Superblocks these types keep at or near the end of what they cover; looking for them would read the
// tail of every disk and partition probed.
const char* const kTailSignatures[] = {
    "linux_raid_member", "ddf_raid_member", "isw_raid_member", "lsi_mega_raid_member", "via_raid_member",
    "silicon_medley_raid_member", "nvidia_raid_member", "promise_fasttrack_raid_member", "hpt45x_raid_member",
    "adaptec_raid_member", "jmicron_raid_member", "drbd", "zfs_member", nullptr,
};

Probe newProbe(int fd, std::uint64_t offset, std::uint64_t size) {
    Probe probe(blkid_new_probe());
    if (!probe || blkid_probe_set_device(probe.get(), fd, static_cast<blkid_loff_t>(offset),
                                         static_cast<blkid_loff_t>(size)) != 0) {
        return nullptr;
    }
    return probe;
}

// Runs the probers of the enabled chain until one finds something or all have looked. A prober whose
// read fails stops libblkid's pass; the next call goes on with the prober after it, so one bad sector
// hides only what lies in it. `complete` turns false when a read failed.
bool probeFound(blkid_probe probe, bool& complete) {
    constexpr int kMostProbers = 512;  // more than libblkid has, so a pass that never ends cannot loop
    for (int pass = 0; pass < kMostProbers; ++pass) {
        const int result = blkid_do_probe(probe);  // 0 found, 1 done, negative: a read failed (-EIO)
        if (result >= 0) return result == 0;
        complete = false;
    }
    return false;
}

// File systems whose boot sector names them, at `at`, and ends in 55AA. libblkid reads their label from
// elsewhere (the root directory, the master file table) and drops the whole file system when that read
// fails; the boot sector alone still proves the type.
struct BootSectorName {
    std::string_view fileSystemType;
    std::string_view name;
    std::size_t at;
};
constexpr BootSectorName kBootSectorNames[] = {{"exfat", "EXFAT   ", 3}, {"ntfs", "NTFS    ", 3}};

std::optional<std::uint64_t> typeFromBootSector(ProbeReads& reads, std::uint64_t offset, LsblkDevice& device) {
    std::array<char, 512> sector{};
    if (reads.readAt(offset, sector.data(), sector.size()) != static_cast<ssize_t>(sector.size()) ||
        sector[510] != '\x55' || sector[511] != '\xaa') {
        return std::nullopt;
    }
    for (const auto& known : kBootSectorNames) {
        if (std::string_view(sector.data() + known.at, known.name.size()) == known.name) {
            device.fileSystemType = known.fileSystemType;
            return known.at;
        }
    }
    return std::nullopt;
}

// The file system in the bytes from `offset` on (`size` 0: to the end): the first one found. Returns
// where its signature lies, from `offset`.
std::optional<std::uint64_t> probeFileSystem(int fd, ProbeReads& reads, std::uint64_t offset, std::uint64_t size,
                                             LsblkDevice& device, bool& complete) {
    const auto probe = newProbe(fd, offset, size);
    if (!probe) return std::nullopt;
    blkid_probe_enable_partitions(probe.get(), 0);
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE |
                                                       BLKID_SUBLKS_VERSION | BLKID_SUBLKS_MAGIC);
    blkid_probe_filter_superblocks_type(probe.get(), BLKID_FLTR_NOTIN, const_cast<char**>(kTailSignatures));
    bool allRead = true;
    if (!probeFound(probe.get(), allRead)) {
        complete = complete && allRead;
        return allRead ? std::nullopt : typeFromBootSector(reads, offset, device);
    }
    complete = complete && allRead;
    device.fileSystemType = value(probe.get(), "TYPE");
    device.fileSystemVersion = value(probe.get(), "VERSION");
    device.label = value(probe.get(), "LABEL");
    device.uuid = value(probe.get(), "UUID");
    std::uint64_t signature = 0;
    const auto at = value(probe.get(), "SBMAGIC_OFFSET");
    const auto [end, error] = std::from_chars(at.data(), at.data() + at.size(), signature);
    if (error != std::errc{} || end != at.data() + at.size()) return std::numeric_limits<std::uint64_t>::max();
    return signature;
}

// The partition table's entry: a GPT type GUID, or an MBR type code written as lsblk writes it ("0x83").
void takeEntry(blkid_partition entry, LsblkDevice& device) {
    const auto type = text(blkid_partition_get_type_string(entry));
    device.partitionType = !type.empty() ? type : fmt::format("{:#04x}", blkid_partition_get_type(entry));
    device.partitionLabel = text(blkid_partition_get_name(entry));
    device.partitionUuid = text(blkid_partition_get_uuid(entry));
}

// A partition as the table describes it, for disks the kernel made no partitions of.
std::optional<BlockPartition> tablePartition(const BlockDevice& disk, blkid_partition entry) {
    const auto number = blkid_partition_get_partno(entry);
    const auto start = blkid_partition_get_start(entry);
    const auto sectors = blkid_partition_get_size(entry);
    if (number <= 0 || number > 4096 || start < 0 || sectors <= 0) return std::nullopt;
    BlockPartition part;
    part.kernelName = partitionKernelName(disk.kernelName, number);
    part.number = number;
    part.startBytes = static_cast<std::uint64_t>(start) * 512;  // libblkid counts 512-byte sectors
    part.sizeBytes = static_cast<std::uint64_t>(sectors) * 512;
    return part;
}

// Whether what libblkid read as a partition table is a file system on the whole disk: a table without
// entries, one whose entry starts at the very first sector (the file system's own boot sector), or a DOS
// table in the sector that holds the file system's signature (an exFAT or FAT boot sector ends in 55AA
// too). Only asked where the kernel made no partitions; where it did, the table is real.
bool isFileSystemNotTable(blkid_partlist table, std::string_view tableType, std::uint64_t signatureOffset) {
    const int entries = blkid_partlist_numof_partitions(table);
    if (entries <= 0) return true;
    for (int i = 0; i < entries; ++i) {
        if (blkid_partition_get_start(blkid_partlist_get_partition(table, i)) == 0) return true;
    }
    return tableType == "dos" && signatureOffset < 512;
}

// What an earlier probe found of the partition `kernelName`, when it reached it.
const LsblkDevice* reachedBefore(const ProbedContent* earlier, const std::string& kernelName) {
    if (earlier == nullptr ||
        std::find(earlier->unreached.begin(), earlier->unreached.end(), kernelName) != earlier->unreached.end()) {
        return nullptr;
    }
    const auto found = std::find_if(earlier->devices.begin(), earlier->devices.end(),
                                    [&](const LsblkDevice& device) { return device.kernelName == kernelName; });
    return found != earlier->devices.end() ? &*found : nullptr;
}

}  // namespace

bool canOpenDisk(const LinuxRoot& root, const BlockDevice& disk) {
    return FileDescriptor(openDisk(root, disk)).isOpen();
}

bool ProbedContent::isUnreadable() const {
    return !complete && !devices.empty() && std::none_of(devices.begin(), devices.end(), [](const LsblkDevice& d) {
        return !d.fileSystemType.empty() || !d.partitionTableType.empty() || !d.partitionType.empty();
    });
}

ProbedContent probeDiskContent(const LinuxRoot& root, const BlockDevice& disk, ProbeReadBounds bounds,
                               const ProbedContent* earlier, std::function<bool()> giveWay) {
    const FileDescriptor fd(openDisk(root, disk));
    if (fd.get() < 0) return {};
    const auto end = ::lseek(fd.get(), 0, SEEK_END);
    if (end < 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) return {};
    ProbeReads reads(fd.get(), static_cast<std::uint64_t>(end), bounds, std::move(giveWay));
    ProbedContent found;
    LsblkDevice whole;
    whole.kernelName = disk.kernelName;
    whole.type = "disk";
    whole.sizeBytes = disk.sizeBytes;

    const auto tableProbe = newProbe(fd.get(), 0, 0);
    blkid_partlist table = nullptr;
    if (tableProbe) {
        blkid_probe_enable_superblocks(tableProbe.get(), 0);
        blkid_probe_enable_partitions(tableProbe.get(), 1);
        if (probeFound(tableProbe.get(), found.complete)) table = blkid_probe_get_partitions(tableProbe.get());
    }
    const auto tableType = table != nullptr ? blkid_partlist_get_table(table) : nullptr;
    if (tableType == nullptr) {
        probeFileSystem(fd.get(), reads, 0, 0, whole, found.complete);  // a file system on the whole disk
    } else {
        whole.partitionTableType = text(blkid_parttable_get_type(tableType));
        // Whether the table is a file system's boot sector was settled by the probe a later one goes on from.
        const bool settled = earlier != nullptr && !earlier->devices.empty() &&
                             !earlier->devices.front().partitionTableType.empty();
        if (disk.partitions.empty() && !settled) {
            LsblkDevice fileSystem = whole;
            if (const auto signature = probeFileSystem(fd.get(), reads, 0, 0, fileSystem, found.complete);
                signature && isFileSystemNotTable(table, whole.partitionTableType, *signature)) {
                whole = std::move(fileSystem);
                whole.partitionTableType.clear();
                table = nullptr;
            }
        }
    }

    auto partitions = disk.partitions;
    if (partitions.empty() && table != nullptr) {
        for (int i = 0; i < blkid_partlist_numof_partitions(table); ++i) {
            if (auto part = tablePartition(disk, blkid_partlist_get_partition(table, i))) partitions.push_back(*part);
        }
    }
    // Each partition is probed as a disk of its own: so are the bounds.
    reads.allowFor(partitions.size());
    auto& devices = found.devices;
    devices.push_back(std::move(whole));
    for (const auto& part : partitions) {
        LsblkDevice device;
        device.kernelName = part.kernelName;
        device.type = "part";
        device.sizeBytes = part.sizeBytes;
        device.partitionNumber = part.number;
        device.startBytes = part.startBytes;
        const auto entry = table != nullptr ? blkid_partlist_get_partition_by_partno(table, part.number) : nullptr;
        if (entry != nullptr) takeEntry(entry, device);
        if (const auto* reached = reachedBefore(earlier, part.kernelName)) {
            devices.push_back(*reached);
            continue;
        }
        // An extended partition holds the chain of logical ones, not a file system.
        const bool container = entry != nullptr && blkid_partition_is_extended(entry) != 0;
        const auto refusedBefore = reads.refusedReads();
        if (part.sizeBytes > 0 && !container) {
            probeFileSystem(fd.get(), reads, part.startBytes, part.sizeBytes, device, found.complete);
        }
        // A partition the bounds ran out in (or before) was not seen whole.
        if (reads.refusedReads() != refusedBefore) found.unreached.push_back(part.kernelName);
        devices.push_back(std::move(device));
    }
    found.diskFailed = reads.diskFailed() || (earlier != nullptr && earlier->diskFailed);
    found.troubledReads = reads.troubledReads();
    found.gaveWay = reads.gaveWay();
    for (auto& read : found.troubledReads) read.kernelName = disk.kernelName;
    found.complete = found.complete && !reads.anyFailed() && !found.diskFailed && found.unreached.empty();
    return found;
}

}  // namespace host
