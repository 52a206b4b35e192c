#pragma once
// The registry of a Linux machine, synthesized from sysfs in the shape a Mac's registry has, so the
// readers find what they look for:
//
//   controller (AppleAHCI/AppleAHCIPort, IONVMeController, USB host, port, device, interface and
//   mass-storage driver, disk-image controller)
//     └ storage device: "Device Characteristics", "Protocol Characteristics", "SMART Capable"
//       (native ATA disks) or "NVMe SMART Capable", "SMART Status" when the drive answered
//         └ IOBlockStorageDriver: "Statistics" (/sys/block/X/stat and the SCSI error counter less
//           the system's own commands), "IOStorageFeatures"
//           └ IOMedia (whole disk): "BSD Name", "Whole", "Size", block sizes, "Writable", "Content"
//             └ partition scheme └ IOMedia per partition
//
// BSD names are the disks' aliases. Only present disks that have an alias appear.

#include <filesystem>
#include <optional>

#include "HostPlatform/Disks/DiskAliasTable.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/Lsblk.hpp"
#include "HostPlatform/Linux/OwnCommandErrors.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"
#include "HostPlatform/Registry/SmartVerdictCache.hpp"
#include "HostPlatform/Smart/AtaSmartClient.hpp"
#include "HostPlatform/Smart/NvmeSmartClient.hpp"

namespace host {

struct LinuxRegistrySources {
    LinuxRoot root;
    AtaSmartClient& ata;
    NvmeSmartClient& nvme;
    SmartVerdictCache& verdicts;
    // What the system's own commands added to the disks' error counters, left out of "Errors (Read)".
    const OwnCommandErrorLedger& ownErrors;
};

// The registry of `scan` under `aliases`, with the disks' content already read (`report`, of the same scan).
IORegistry synthesizeLinuxIORegistry(const LinuxRegistrySources& sources, const BlockDeviceScan& scan,
                                     const DiskAliasTable& aliases, const LsblkReport& report);

// The registry of the look at `sources.root` a command holds (built once for it), else of a look of its own.
IORegistry readLinuxIORegistry(const LinuxRegistrySources& sources,
                               const std::optional<std::filesystem::path>& aliasStore = std::nullopt);

}  // namespace host
