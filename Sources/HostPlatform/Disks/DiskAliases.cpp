/*
 * Picks the alias backend for this process and words a disk's name for messages from that
 * backend's table.
 */
#include "HostPlatform/Disks/DiskAliases.hpp"

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Disks/DiskAliasesFixture.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/HostBackend.hpp"

namespace host {

std::unique_ptr<DiskAliases> makeDiskAliases() {
    if (const auto machine = simulatedMachineRoot()) return std::make_unique<FixtureDiskAliases>(*machine);
    return std::make_unique<LinuxDiskAliases>();
}

std::string shownDevicePath(std::string_view identifierOrPath) {
    const auto alias = std::string(withoutDevicePrefix(identifierOrPath));
    if (!matchesDiskIdentifierPattern(alias)) return std::string(identifierOrPath);
    // Each call makes a backend and asks for its whole table, so text that is no identifier
    // returns before this.
    const auto table = makeDiskAliases()->table();
    std::string kernelName;
    if (const auto node = table.nodeOf(alias)) {
        kernelName = node->kernelName;
    } else if (const auto* gone = table.disk(alias)) {
        kernelName = gone->kernelName;  // a whole disk that left: the node it had
    }
    // Empty for an unknown alias, and for a partition of a disk that left: "disk22s1" equals no
    // whole disk's alias, so it comes out as "/dev/disk22s1".
    if (kernelName.empty() || kernelName == alias) {
        return identifierOrPath.starts_with("/dev/") ? std::string(identifierOrPath) : "/dev/" + alias;
    }
    return "/dev/" + kernelName + " (" + alias + ")";
}

}  // namespace host
