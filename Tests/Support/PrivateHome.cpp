/*
 * Makes four folders below a root and points this process's environment at them. Call it before
 * anything reads these variables and before starting programs that are to inherit them.
 */
#include "Support/PrivateHome.hpp"

#include <cstdlib>

namespace testsupport {

void usePrivateHome(const std::filesystem::path& root) {
    for (const char* sub : {"data", "cache", "config", "runtime"}) {
        std::filesystem::create_directories(root / sub);
    }
    // A runtime folder has to be open to its user alone (0700); replacing the mode also corrects a
    // folder that was there before.
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setenv("TZ", "UTC", 1);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    // Unset so that a value inherited from the caller's shell does not reach the test.
    unsetenv("DREVON_HOST_FIXTURE");
}

}  // namespace testsupport
