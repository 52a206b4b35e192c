#pragma once
// The lines the kernel's storage stack writes about a device, told apart by their form. The kernel log also holds
// lines about processes ("name[pid]: segfault at …", "traps: name[pid] trap …", "name invoked oom-killer: …"), and a
// process chooses its own name, up to 15 bytes of anything: a line that carries a process's pid after a name is a
// process's, whatever the name says. Any other line is a storage line only when it has the whole shape the block
// layer or a driver prints, from its first character through the fixed fields after its device, and it names a
// device only in the place that shape keeps for it; what it says of the device comes from those fields alone.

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

// What a storage line says went wrong, by its status, sense key or error fields.
enum class KernelStorageFailure {
    none,     // nothing failed: an attach, a size, the end of error handling
    trouble,  // a request failed, timed out or a link was reset; nothing says the medium lost data
    medium,   // the medium could not give or keep data: an I/O or medium error, an unrecovered read, an uncorrectable
              // sector, a failed block
};

struct KernelStorageLine {
    KernelStorageLineKind kind = KernelStorageLineKind::failedRequest;
    // The device field: where it begins in the message and how long it is ("sdb", "sdb1", "ata1.00", "nvme0").
    std::size_t deviceAt = 0;
    std::size_t deviceLength = 0;
    // The alias the log tool lists right after the device field ("sdb (disk1)"), when the message has one.
    std::size_t aliasAt = 0;
    std::size_t aliasLength = 0;
    KernelStorageFailure failure = KernelStorageFailure::none;

    std::string_view device(std::string_view message) const { return message.substr(deviceAt, deviceLength); }
    std::string_view alias(std::string_view message) const { return message.substr(aliasAt, aliasLength); }
};

// What `message` (one kernel message, without its level and stamp) is, when the storage stack wrote it. A message
// as the log tool lists it, with the alias after its device field, is read the same way.
std::optional<KernelStorageLine> kernelStorageLine(std::string_view message);

// Whether the kernel wrote `message` about a process, under the name the process chose.
bool isProcessLine(std::string_view message);

}  // namespace host
