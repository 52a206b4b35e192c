#pragma once
// The user's folders where file-level rescue looks for copies of lost files: the home folder, the
// settings folder (where code editors keep their local history), the desktop trash, the folders
// that hold mounted volumes and the shared temporary folder. Engines take them as a value so tests
// can point them anywhere; the defaults are this user's folders as the host layer knows them.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pelorin {

struct RescueLocations {
    std::filesystem::path home;
    std::filesystem::path config;
    std::filesystem::path desktopTrash;  // the trash's files folder
    std::vector<std::filesystem::path> volumeFolders;
    std::filesystem::path temporaryFolder;
    std::uint32_t userID = 0;

    static RescueLocations ofCurrentUser();

    // The user's trash folders on the volume mounted at `volumeRoot`, as the Mac and the desktop
    // name them, whether they exist or not.
    std::vector<std::filesystem::path> volumeTrashes(const std::filesystem::path& volumeRoot) const;

    bool operator==(const RescueLocations&) const = default;
};

}  // namespace pelorin
