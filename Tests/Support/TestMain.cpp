// Every test program runs with TZ=UTC and private HOME/XDG folders, so no test reads or
// writes the user's real data, settings or runtime files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Support/TempDir.hpp"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::TempDir home("drevon-test-home");
    const auto root = home.path();
    for (const char* sub : {"data", "cache", "config", "runtime"}) {
        std::filesystem::create_directories(root / sub);
    }
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setenv("TZ", "UTC", 1);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    unsetenv("DREVON_HOST_FIXTURE");
    return RUN_ALL_TESTS();
}
