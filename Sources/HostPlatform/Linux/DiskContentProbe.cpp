#include "HostPlatform/Linux/DiskContentProbe.hpp"

#include <blkid.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fmt/format.h>
#include <memory>
#include <optional>

#include "HostPlatform/FileDescriptor.hpp"

namespace host {
namespace {

struct ProbeFree {
    void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};
using Probe = std::unique_ptr<std::remove_pointer_t<blkid_probe>, ProbeFree>;

// The disk's node, read-only: a block device with the disk's own number, or a regular file standing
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
                          fmt::format("{}:{}", major(info.st_rdev), minor(info.st_rdev)) == disk.deviceNumber));
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string value(blkid_probe probe, const char* name) {
    const char* data = nullptr;
    if (blkid_probe_lookup_value(probe, name, &data, nullptr) != 0 || data == nullptr) return {};
    return data;
}

std::string text(const char* data) { return data != nullptr ? data : ""; }

// A probe of the bytes from `offset` on (`size` 0: to the end) for a file system, and for a partition
// table when `partitions` is set.
Probe probeAt(int fd, std::uint64_t offset, std::uint64_t size, bool partitions) {
    Probe probe(blkid_new_probe());
    if (!probe || blkid_probe_set_device(probe.get(), fd, static_cast<blkid_loff_t>(offset),
                                         static_cast<blkid_loff_t>(size)) != 0) {
        return nullptr;
    }
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE |
                                                       BLKID_SUBLKS_VERSION);
    blkid_probe_enable_partitions(probe.get(), partitions ? 1 : 0);
    return probe;
}

void takeFileSystem(blkid_probe probe, LsblkDevice& device) {
    if (blkid_do_safeprobe(probe) != 0) return;
    device.fileSystemType = value(probe, "TYPE");
    device.fileSystemVersion = value(probe, "VERSION");
    device.label = value(probe, "LABEL");
    device.uuid = value(probe, "UUID");
    device.partitionTableType = value(probe, "PTTYPE");
}

// The partition table's entry: a GPT type GUID, or an MBR type code written as lsblk writes it ("0x83").
void takeEntry(blkid_partition entry, LsblkDevice& device) {
    const auto type = text(blkid_partition_get_type_string(entry));
    device.partitionType = !type.empty() ? type : fmt::format("{:#04x}", blkid_partition_get_type(entry));
    device.partitionLabel = text(blkid_partition_get_name(entry));
    device.partitionUuid = text(blkid_partition_get_uuid(entry));
}

}  // namespace

std::vector<LsblkDevice> probeDiskContent(const LinuxRoot& root, const BlockDevice& disk) {
    const FileDescriptor fd(openDisk(root, disk));
    if (fd.get() < 0) return {};
    std::vector<LsblkDevice> devices;
    LsblkDevice whole;
    whole.kernelName = disk.kernelName;
    whole.type = "disk";
    whole.sizeBytes = disk.sizeBytes;
    const auto probe = probeAt(fd.get(), 0, 0, true);
    if (probe) takeFileSystem(probe.get(), whole);
    const auto table = probe ? blkid_probe_get_partitions(probe.get()) : nullptr;
    devices.push_back(std::move(whole));

    for (const auto& part : disk.partitions) {
        LsblkDevice device;
        device.kernelName = part.kernelName;
        device.type = "part";
        device.sizeBytes = part.sizeBytes;
        if (table != nullptr) {
            if (const auto entry = blkid_partlist_get_partition_by_partno(table, part.number)) takeEntry(entry, device);
        }
        if (part.sizeBytes > 0) {
            if (const auto inside = probeAt(fd.get(), part.startBytes, part.sizeBytes, false)) {
                takeFileSystem(inside.get(), device);
            }
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace host
