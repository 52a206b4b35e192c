#pragma once
// The argument forms the stand-in disk utility accepts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class DiskUtilityVerb {
    list,           // list: the alias table
    listPlist,      // list -plist
    infoPlist,      // info -plist <disk>
    apfsListPlist,  // apfs list -plist
    eject,
    mount,
    unmount,
    unmountDisk,
    mountDisk,
    verifyVolume,
};

struct DiskUtilityCommand {
    DiskUtilityVerb verb = DiskUtilityVerb::list;
    std::string target;  // the disk argument, as given
};

// None for any other form.
std::optional<DiskUtilityCommand> parseDiskUtilityCommand(const std::vector<std::string>& arguments);

// "eject", "verifyVolume", …: a disk command's verb as written on the command line (empty for the documents).
std::string_view verbName(DiskUtilityVerb verb);

extern const char* const kDiskUtilityUsage;

}  // namespace host
