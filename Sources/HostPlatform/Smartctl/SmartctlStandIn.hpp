#pragma once
// The smartctl stand-in: device arguments the system writes as disk aliases become the device
// nodes the real smartctl opens; a simulated machine answers from its recordings:
//
//   smartctl/<id>.json              output of a reading (-a -j …) of the disk <id>
//   smartctl/<id>.<type>.json       the same with "-d <type>" (tried first when -d is given)
//   smartctl/<id>.test-<kind>.txt   output of "-t <kind>"
//
// Each may be recorded as .json (JSON output, -j) or .txt (text output). The exit status is the
// recording's own ("smartctl": {"exit_status": N} of a JSON recording), 0 for a text recording.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/DiskUtility/ToolCommand.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// /dev/diskN, /dev/rdiskN and their partition forms name the alias's current node; every other
// argument, and an alias that names nothing present, stays as it is.
std::vector<std::string> mapSmartctlDeviceArguments(const std::vector<std::string>& arguments, DiskAliases& aliases);

// Whether the arguments ask for a reading through SCSI-to-ATA translation ("-d sat" in any of its forms).
bool asksForSatTranslation(const std::vector<std::string>& arguments);

// The answer to a reading through SCSI-to-ATA translation ("-d sat" in any of its forms) of `device`, a disk whose
// bus carries no ATA commands (VirtIO, NVMe, SD and MMC, Xen, a loop device): it cannot reach the drive, so it is
// refused as the installed smartctl refuses it, without running it. None for any other reading or bus.
std::optional<ToolAnswer> satRefusal(const std::vector<std::string>& arguments, const std::string& device,
                                     BlockTransport transport);

ToolAnswer replaySmartctl(const std::filesystem::path& machineRoot, const std::vector<std::string>& arguments);

}  // namespace host
