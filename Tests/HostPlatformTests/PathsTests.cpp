#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <system_error>

#include "HostPlatform/Paths.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using testsupport::ScopedEnv;

TEST(Paths, FolderComesFromItsVariableElseFromHome) {
    struct Case {
        const char* variable;
        std::function<std::filesystem::path()> folder;
        const char* underHome;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", host::paths::applicationSupport, ".local/share"},
        {"XDG_CACHE_HOME", host::paths::caches, ".cache"},
        {"XDG_CONFIG_HOME", host::paths::config, ".config"},
    };
    ScopedEnv home("HOME", "/home/ayla");
    for (const auto& c : cases) {
        {
            ScopedEnv set(c.variable, "/srv/xdg");
            EXPECT_EQ(c.folder(), "/srv/xdg") << c.variable;
        }
        for (const std::optional<std::string>& ignored : {std::optional<std::string>{}, {""}, {"relative/dir"}}) {
            ScopedEnv set(c.variable, ignored);
            EXPECT_EQ(c.folder(), std::filesystem::path("/home/ayla") / c.underHome) << c.variable;
        }
    }
}

TEST(Paths, HomeFallsBackToThePasswordEntry) {
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_TRUE(host::paths::home().is_absolute());
    EXPECT_FALSE(host::paths::home().empty());
}

TEST(Paths, RuntimeDirPrefersTheSessionFolder) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(host::paths::runtimeDir(), "/run/user/1000");
}

TEST(Paths, PrivateFolderIsCreatedClosedAndRefusedWhenOthersCouldReachIt) {
    testsupport::TempDir dir;
    const auto fresh = dir / "fresh";
    EXPECT_EQ(host::paths::ensurePrivateFolder(fresh), fresh);
    struct stat info {};
    ASSERT_EQ(lstat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NO_THROW(host::paths::ensurePrivateFolder(fresh));  // an existing private folder is reused

    const auto open = dir / "open";
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, std::filesystem::perms(0755));
    const auto link = dir / "link";
    std::filesystem::create_directory_symlink(fresh, link);
    const auto file = dir / "file";
    testsupport::writeFile(file, "x");
    for (const auto& bad : {open, link, file}) {
        EXPECT_THROW(host::paths::ensurePrivateFolder(bad), std::system_error) << bad;
    }

    if (geteuid() == 0) {  // only root can hand a folder to another user
        const auto foreign = dir / "foreign";
        std::filesystem::create_directory(foreign);
        std::filesystem::permissions(foreign, std::filesystem::perms(0700));
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_THROW(host::paths::ensurePrivateFolder(foreign), std::system_error);
    }
}

}  // namespace
