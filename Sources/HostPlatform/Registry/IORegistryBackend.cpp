/*
 * Chooses where a registry snapshot comes from: the recording of a simulated machine if one is
 * set, otherwise the Linux reader.
 */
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
    // The S.M.A.R.T. clients are made once and serve every later snapshot; the root and the error
    // ledger are made anew each time.
    static const auto ata = makeLinuxAtaSmartClient();
    static const auto nvme = makeLinuxNvmeSmartClient();
    const LinuxRoot root;
    const OwnCommandErrorLedger ownErrors(root);
    return readLinuxIORegistry({root, *ata, *nvme, SmartVerdictCache::shared(), ownErrors});
}

}  // namespace host
