// Root run with an account's environment kept (sudo -E, su without "-") keeps its runtime files in a place of its
// own: never in the account's temporary folder, which the account may swap for a link to any folder of root's while
// root's programs make their alias map, its lock and its history there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Paths.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/NameSwapper.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;

constexpr uid_t kNobody = 65534;

// The entries under `folder` (links not followed) that belong to root.
std::vector<fs::path> rootsEntriesUnder(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (testsupport::statusOf(it->path()).st_uid == 0) found.push_back(it->path());
    }
    return found;
}

TEST(RootRuntimeFolder, RootsFolderIsItsOwnWhateverTheTemporaryFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another account";
    testsupport::TempDir place("drevon-root-runtime");
    testsupport::makeFolder(place / "theirs", kNobody, 0700);
    ScopedEnv tmpdir("TMPDIR", (place / "theirs").string());
    ScopedEnv cache("XDG_CACHE_HOME", (place / "theirs").string());
    for (const std::optional<std::string>& session : {std::optional<std::string>{}, {""}, {"/run/user/65534"}}) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", session);
        EXPECT_EQ(host::paths::runtimeDir(), host::paths::kRootRuntimeFolder);
    }
    const auto status = testsupport::statusOf(host::paths::kRootRuntimeFolder);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 022, 0u);
    EXPECT_TRUE(fs::is_empty(place / "theirs"));
}

// The account exchanges its temporary folder with a link to a folder only root may use, over and over, while root's
// disk listing runs 200 times with that temporary folder kept: nothing of root's lands in either.
TEST(RootRuntimeFolder, AKeptTemporaryFolderFlippedForALinkGetsNoFileOfRoots) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another account";
    testsupport::TempDir place("drevon-root-runtime");
    ::chmod(place.path().c_str(), 0755);
    const auto account = place / "account";
    testsupport::makeFolder(account / "tmp", kNobody, 0755);
    testsupport::makeFolder(account, kNobody, 0755);
    testsupport::makeFolder(place / "roots-only", 0, 0700);
    fs::create_directory_symlink(place / "roots-only", account / "link");
    ASSERT_EQ(::lchown((account / "link").c_str(), kNobody, kNobody), 0);

    testsupport::ProgramOptions kept;
    kept.environment = {{"TMPDIR", (account / "tmp").string()},
                        {"XDG_CACHE_HOME", (account / "tmp").string()},
                        {"XDG_RUNTIME_DIR", ""}};
    {
        const testsupport::NameSwapper swapper(account / "tmp", account / "link");
        for (int run = 0; run < 200; ++run) {
            const auto listed = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"}, kept);
            ASSERT_EQ(listed.exitCode, 0) << listed.standardError;
        }
    }
    EXPECT_TRUE(fs::is_empty(place / "roots-only"));
    EXPECT_TRUE(rootsEntriesUnder(account).empty()) << rootsEntriesUnder(account).front();
    EXPECT_TRUE(fs::exists(fs::path(host::paths::kRootRuntimeFolder) / "drevon/aliases.json"));
}

}  // namespace
