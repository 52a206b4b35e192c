/*
 * Translates a command link into one typed request: the scheme must match, the host part names the
 * command, and query values fill in optional paths.
 */
#include "FerrowCore/Models/DiskURLCommand.hpp"

#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/UrlComponents.hpp"

namespace ferrow {

std::optional<DiskURLCommand> DiskURLCommand::parse(std::string_view link) {
    const auto components = host::UrlComponents::parse(link);
    if (!components || host::lowercased(components->scheme) != "ferrow") return std::nullopt;
    const auto commandWord = host::lowercased(components->host.value_or(""));
    const host::UrlQueryValues query(*components);

    if (commandWord == "eject-all" || commandWord == "ejectall") return DiskURLCommand{EjectAll{}};
    if (commandWord == "locks" || commandWord == "unlock") return DiskURLCommand{InspectLocks{query.value("path")}};
    if (commandWord == "benchmark" || commandWord == "speed") {
        return DiskURLCommand{OpenBenchmark{query.value("path")}};
    }
    if (commandWord == "flash" || commandWord == "flasher") {
        return DiskURLCommand{OpenFlasher{query.firstValue({"image", "path"})}};
    }
    if (commandWord == "vault" || commandWord == "vaults") return DiskURLCommand{OpenVaults{}};
    if (commandWord == "refresh" || commandWord == "drives" || commandWord.empty()) {
        return DiskURLCommand{Refresh{}};
    }
    return std::nullopt;
}

}  // namespace ferrow
