/*
 * Joins the file reader to the JSON decoder for a recorded machine, leaving errors to the caller.
 */
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"

namespace host {

IORegistry loadFixtureIORegistry(const std::filesystem::path& machineRoot) {
    const auto text = readFileIfExists(machineRoot / "ioreg.json");
    if (!text) return {};
    return decodeIORegistryJson(*text);
}

}  // namespace host
