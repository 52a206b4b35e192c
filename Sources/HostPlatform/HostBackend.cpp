/*
 * Answers both questions from one environment look-up, so an unset, empty or non-folder value
 * means no simulated machine throughout.
 */
#include "HostPlatform/HostBackend.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace host {

std::optional<std::filesystem::path> simulatedMachineRoot() {
    // getenv needs a terminated string, which a string_view does not promise.
    const char* value = std::getenv(std::string(kHostFixtureVariable).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::error_code error;
    const auto folder = std::filesystem::absolute(value, error);
    if (error || !std::filesystem::is_directory(folder, error)) return std::nullopt;
    return folder.lexically_normal();
}

bool isSimulatedMachine() { return simulatedMachineRoot().has_value(); }

}  // namespace host
