#include "DrevonApp/ViewModels/LinkedScanTarget.hpp"

#include <filesystem>
#include <system_error>

#include "HostPlatform/Linux/MountInfo.hpp"

namespace drevon::app {

bool isAcceptableLinkedScanTarget(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty() || !path.starts_with('/')) return false;
    std::error_code error;
    // Links are followed, so a link to a device is judged as the device.
    const auto resolved = fs::canonical(path, error);
    if (error || host::pathIsInside(resolved.string(), "/dev")) return false;
    const auto status = fs::status(resolved, error);
    return !error && (fs::is_regular_file(status) || fs::is_directory(status));
}

}  // namespace drevon::app
