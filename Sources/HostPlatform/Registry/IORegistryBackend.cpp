#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"
#include "HostPlatform/Registry/IORegistryLinux.hpp"

namespace host {

IORegistry readIORegistry() {
    if (const auto machine = simulatedMachineRoot()) {
        try {
            return loadFixtureIORegistry(*machine);
        } catch (const std::exception&) {
            return {};
        }
    }
    static const auto ata = makeLinuxAtaSmartClient();
    static const auto nvme = makeLinuxNvmeSmartClient();
    const LinuxRoot root;
    const auto scan = scanSysBlock(root);
    const auto aliases = LinuxDiskAliases(root).tableFor(scan);
    const OwnCommandErrorLedger ownErrors(root);
    return synthesizeLinuxIORegistry({root, *ata, *nvme, SmartVerdictCache::shared(), ownErrors}, scan, aliases);
}

}  // namespace host
