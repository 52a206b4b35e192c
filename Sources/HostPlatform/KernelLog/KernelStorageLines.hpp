#pragma once
// The lines the kernel's storage stack writes about a device, told apart by their form. The kernel log also holds
// lines about processes ("name[pid]: segfault at …", "name invoked oom-killer: …"), and a process chooses its own
// name: a line is a storage line only when it has the whole shape the block layer or a driver prints, from its first
// character, and it names a device only in the place that shape keeps for it. A process name is at most 15 bytes
// and the kernel always writes its own text right after it, so none of these shapes fits in one.

#include <cstddef>
#include <optional>
#include <string_view>

namespace host {

enum class KernelStorageLineKind {
    failedRequest,   // the block layer: "I/O error, dev sdb, sector 2048 …", "critical medium error, dev sdb, …"
    failedBlock,     // the buffer cache: "Buffer I/O error on dev sdb1, logical block 0, …"
    capacityChange,  // the block layer: "loop3: detected capacity change from 0 to 2048" (an attach, from 0)
    scsiDisk,        // "sd 2:0:0:0: [sdb] tag#5 Sense Key : Medium Error [current]"
    virtioDisk,      // "virtio_blk virtio1: [vda] 41943040 512-byte logical blocks …"
    ataPort,         // "ata1.00: failed command: READ FPDMA QUEUED" (a port, not a device name)
    nvmeNamespace,   // "nvme0n1: Read(0x2) @ LBA 2048, 8 blocks, Unrecovered Read Error (sct 0x2 / sc 0x81) DNR"
    nvmeController,  // "nvme nvme0: I/O 12 QID 4 timeout, aborting" (a controller, not a device name)
    memoryCard,      // "mmcblk0: error -110 transferring data, sector 2048, nr 8, …"
};

struct KernelStorageLine {
    KernelStorageLineKind kind = KernelStorageLineKind::failedRequest;
    // The device field: where it begins in the message and how long it is ("sdb", "sdb1", "ata1.00", "nvme0").
    std::size_t deviceAt = 0;
    std::size_t deviceLength = 0;

    std::string_view device(std::string_view message) const { return message.substr(deviceAt, deviceLength); }
};

// What `message` (one kernel message, without its level and stamp) is, when the storage stack wrote it.
std::optional<KernelStorageLine> kernelStorageLine(std::string_view message);

}  // namespace host
