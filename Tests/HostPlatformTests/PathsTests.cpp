#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <system_error>

#include "HostPlatform/Paths.hpp"
#include "Support/NameSwapper.hpp"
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
    testsupport::TempDir session;
    ScopedEnv runtime("XDG_RUNTIME_DIR", session.path().string());
    EXPECT_EQ(host::paths::runtimeDir(), session.path());
}

// Root run with another user's environment keeps out of that user's session folder: nothing there is root's.
TEST(Paths, RuntimeDirIsNeverAnotherUsersSessionFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user";
    testsupport::TempDir temporary;
    const auto theirs = temporary / "run-user-65534";
    std::filesystem::create_directory(theirs);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    ScopedEnv tmpdir("TMPDIR", temporary.path().string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", theirs.string());
    EXPECT_EQ(host::paths::runtimeDir(), host::paths::kRootRuntimeFolder);
}

// Root run with a user's environment (su without "-") made that user's missing session folder and a data folder
// in their home, both root's, after which the user's own runs failed. Root keeps to folders of its own unless the
// folder the environment names is root's, or missing in a place of root's.
TEST(Paths, RootBuildsNothingInAnotherUsersPlaces) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user";
    testsupport::TempDir temporary;
    const auto theirs = temporary / "home";
    std::filesystem::create_directories(theirs / ".cache");
    std::filesystem::create_directories(temporary / "run-user");
    for (const auto& folder : {theirs, theirs / ".cache"}) ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    ScopedEnv tmpdir("TMPDIR", temporary.path().string());
    ScopedEnv home("HOME", theirs.string());
    ScopedEnv session("XDG_RUNTIME_DIR", (temporary / "run-user/65534").string());
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", (theirs / ".config").string());

    EXPECT_EQ(host::paths::runtimeDir(), host::paths::kRootRuntimeFolder);
    EXPECT_FALSE(std::filesystem::exists(temporary / "run-user/65534"));
    for (const auto& folder : {host::paths::applicationSupport(), host::paths::caches(), host::paths::config()}) {
        EXPECT_FALSE(folder.string().starts_with(theirs.string())) << folder;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(theirs), {}), 1);

    // Root's own folders are used where the environment names them.
    const auto roots = temporary / "roots-data";
    ScopedEnv rootsData("XDG_DATA_HOME", roots.string());
    EXPECT_EQ(host::paths::applicationSupport(), roots);
    std::filesystem::create_directory(roots);
    EXPECT_EQ(host::paths::applicationSupport(), roots);
}

// Root's environment naming a way through a link (a user's, flipped between their folder and one of root's between
// the check and the write; or any link at all, trailing "/" included) is ignored: root's stores go to its own folders
// and never by a name someone else can re-point.
TEST(Paths, RootIgnoresAnEnvironmentWhoseWayHasALink) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user";
    testsupport::TempDir temporary;
    std::filesystem::permissions(temporary.path(), std::filesystem::perms(0755));
    const auto x = temporary / "home/x";
    std::filesystem::create_directories(x / "mine/rootdata");
    std::filesystem::create_directories(temporary / "root-data/rootdata");
    std::filesystem::create_directories(temporary / "root-run");
    for (const auto& folder : {temporary / "home", x, x / "mine", x / "mine/rootdata"}) {
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    }
    for (const auto& folder : {temporary / "root-data", temporary / "root-run"}) {
        std::filesystem::permissions(folder, std::filesystem::perms(0700));
    }
    const auto link = [](const std::filesystem::path& target, const std::filesystem::path& at, uid_t owner) {
        std::filesystem::create_directory_symlink(target, at);
        ASSERT_EQ(lchown(at.c_str(), owner, owner), 0);
    };
    link(temporary / "root-data", x / "dl2", 65534);
    link(x / "mine", x / "dl2b", 65534);
    link(temporary / "root-run", x / "rt", 65534);
    link(temporary / "root-data", temporary / "roots-link", 0);
    ScopedEnv tmpdir("TMPDIR", temporary.path().string());
    const auto rootsOwn = std::filesystem::path(getpwuid(0)->pw_dir) / ".local/share";

    for (const auto& named : {temporary / "roots-link/rootdata", x / "dl2/rootdata"}) {
        ScopedEnv data("XDG_DATA_HOME", named.string());
        EXPECT_EQ(host::paths::applicationSupport(), rootsOwn) << named;
    }
    {
        ScopedEnv data("XDG_DATA_HOME", (x / "dl2/rootdata").string());
        const testsupport::NameSwapper swapper(x / "dl2", x / "dl2b");
        for (int run = 0; run < 100; ++run) EXPECT_EQ(host::paths::applicationSupport(), rootsOwn);
    }
    for (const auto& named : {(x / "rt").string() + "/", (temporary / "roots-link").string() + "/"}) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", named);
        EXPECT_EQ(host::paths::runtimeDir(), host::paths::kRootRuntimeFolder) << named;
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporary / "root-run"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary / "root-data"), {}), 1);
}

// Without a session folder, another user may have taken the shared name first: every process of the user then
// works in one private folder in the user's cache folder (root in its own), leaves what it found alone and makes
// nothing beside it.
TEST(Paths, RuntimeDirFallbackIsNeverAFolderOthersPrepared) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    const bool root = geteuid() == 0;
    const std::filesystem::path rootsOwn = host::paths::kRootRuntimeFolder;
    const auto shared = "drevon-runtime-" + std::to_string(getuid());
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> plant;
    };
    const Case cases[] = {
        {"a link to a private folder",
         [](const auto& at) {
             std::filesystem::create_directory(at.string() + ".real");
             std::filesystem::permissions(at.string() + ".real", std::filesystem::perms(0700));
             std::filesystem::create_directory_symlink(at.string() + ".real", at);
         }},
        {"a folder open to others",
         [](const auto& at) {
             std::filesystem::create_directory(at);
             std::filesystem::permissions(at, std::filesystem::perms(0777));
         }},
        {"a file", [](const auto& at) { testsupport::writeFile(at, "planted"); }},
        {"another user's folder",
         [](const auto& at) {
             std::filesystem::create_directory(at);
             std::filesystem::permissions(at, std::filesystem::perms(0700));
             ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
         }},
    };
    for (const auto& c : cases) {
        if (std::string_view(c.what) == "another user's folder" && geteuid() != 0) continue;
        testsupport::TempDir temporary;
        testsupport::TempDir cache;
        ScopedEnv tmpdir("TMPDIR", temporary.path().string());
        ScopedEnv cacheHome("XDG_CACHE_HOME", (cache / "nested").string());
        const auto planted = temporary / shared;
        c.plant(planted);
        const auto before = std::filesystem::symlink_status(planted).type();
        const auto entriesBefore = std::distance(std::filesystem::directory_iterator(temporary.path()), {});

        const auto folder = host::paths::runtimeDir();
        EXPECT_EQ(folder, root ? rootsOwn : cache / "nested/drevon-runtime") << c.what;
        struct stat info {};
        ASSERT_EQ(lstat(folder.c_str(), &info), 0) << c.what;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.what;
        if (!root) {
            EXPECT_EQ(info.st_mode & 07777, 0700u) << c.what;
        }
        EXPECT_EQ(info.st_uid, getuid()) << c.what;
        EXPECT_EQ(host::paths::runtimeDir(), folder) << c.what;  // the same folder on every call
        EXPECT_EQ(std::filesystem::symlink_status(planted).type(), before) << c.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary.path()), {}), entriesBefore) << c.what;
    }

    testsupport::TempDir temporary;
    ScopedEnv tmpdir("TMPDIR", temporary.path().string());
    // Nobody took the name: it is made and used.
    EXPECT_EQ(host::paths::runtimeDir(), root ? rootsOwn : temporary / shared);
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
    const auto readOnly = dir / "read-only";
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms(0500));
    const auto link = dir / "link";
    std::filesystem::create_directory_symlink(fresh, link);
    const auto file = dir / "file";
    testsupport::writeFile(file, "x");
    for (const auto& bad : {open, readOnly, link, file}) {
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
