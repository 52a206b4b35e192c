#pragma once
// The "Statistics" dictionary of a disk's block-storage driver on Linux: /sys/block/X/stat, and the SCSI
// error counter less what the system's own commands added.

#include <optional>
#include <string_view>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/OwnCommandErrors.hpp"
#include "HostPlatform/PropValue.hpp"

namespace host {

// None when the disk has no statistics to read (it is gone).
std::optional<PropValue> readDriverStatistics(const LinuxRoot& root, std::string_view kernelName,
                                              const OwnCommandErrorLedger& ownErrors);

}  // namespace host
