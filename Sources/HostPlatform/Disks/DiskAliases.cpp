#include "HostPlatform/Disks/DiskAliases.hpp"

#include "HostPlatform/Disks/DiskAliasesFixture.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/HostBackend.hpp"

namespace host {

std::unique_ptr<DiskAliases> makeDiskAliases() {
    if (const auto machine = simulatedMachineRoot()) return std::make_unique<FixtureDiskAliases>(*machine);
    return std::make_unique<LinuxDiskAliases>();
}

std::string shownDevicePath(std::string_view identifier) {
    const auto alias = std::string(identifier);
    const auto node = makeDiskAliases()->table().nodeOf(alias);
    if (!node || node->kernelName == alias) return "/dev/" + alias;
    return "/dev/" + node->kernelName + " (" + alias + ")";
}

}  // namespace host
