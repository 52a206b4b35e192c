/*
 * Fills in the current user's rescue folders and derives per-volume trash paths, without touching
 * the disk for the latter.
 */
#include "PelorinCore/Engine/RescueLocations.hpp"

#include <unistd.h>

#include <string>

#include "HostPlatform/Paths.hpp"

namespace pelorin {

RescueLocations RescueLocations::ofCurrentUser() {
    return {host::paths::home(),
            host::paths::config(),
            host::paths::trashFiles(),
            host::paths::removableVolumeFolders(),
            "/tmp",
            static_cast<std::uint32_t>(::getuid())};
}

std::vector<std::filesystem::path> RescueLocations::volumeTrashes(const std::filesystem::path& volumeRoot) const {
    const std::string user = std::to_string(userID);
    // For user 1000 and "/mnt/usb" this gives "/mnt/usb/.Trashes/1000" and
    // "/mnt/usb/.Trash-1000/files".
    return {volumeRoot / ".Trashes" / user, volumeRoot / (".Trash-" + user) / "files"};
}

}  // namespace pelorin
