#pragma once
// Kernel device names in the storage stack's messages and the aliases they stood for when each message was written.

#include <chrono>
#include <string>
#include <string_view>

#include "HostPlatform/Disks/DiskAliasTable.hpp"
#include "HostPlatform/KernelLog/KernelStorageLines.hpp"

namespace host {

// The table's lookup of a line's device at the line's time. Holds on to the table, which must outlive it.
class KernelDeviceNames {
public:
    explicit KernelDeviceNames(const DiskAliasTable& table);

    // `message`, a storage line of the form `line` written at `time`, with its device field followed by the alias
    // the name stood for then ("sdb (disk1)", "nvme0n1p2 (disk2s2)"), so the message names disks as the system does
    // while keeping the kernel's own words, which a user finds again in dmesg. Nothing else in the message is a
    // device name, whatever it looks like: a field of another kind (an ATA port, an NVMe controller) or a name the
    // table does not know stays as it is.
    std::string rewritten(std::string_view message, const KernelStorageLine& line,
                          std::chrono::system_clock::time_point time) const;

private:
    KernelNameIndex index_;
};

}  // namespace host
