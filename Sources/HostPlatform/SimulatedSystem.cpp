/*
 * Tells whether a simulated machine counts as a Mac, from the "system" value in its machine.json;
 * without a simulated machine the answer is false.
 */
#include "HostPlatform/SimulatedSystem.hpp"

#include <exception>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace host {

bool isSimulatedMac() {
    const auto root = simulatedMachineRoot();
    if (!root) return false;
    try {
        const auto text = readFileIfExists(*root / "machine.json");
        if (!text) return true;
        const auto machine = parseJson(*text);
        return !(machine.is_object() && machine.contains("system") && machine.at("system") == "Linux");
    } catch (const std::exception&) {
        // An exception counts as a Mac, like a missing file.
        return true;
    }
}

}  // namespace host
