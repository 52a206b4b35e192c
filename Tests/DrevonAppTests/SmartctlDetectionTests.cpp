/*
 * Checks that an installed smartctl is found and named by its path, while one inside the bundle
 * does not count. Each lookup runs in a forked child, so hiding the installed file changes that
 * child's mounts alone, and the verdict comes back as its exit status.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "DrevonApp/ViewModels/StudioServices.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestBundle.hpp"

namespace drevon::app::testing {
namespace {

// Kept apart from 0 and 1, which carry the verdict, so a refusal is not read as false.
constexpr int refused = 77;

// Runs `check` in a child whose mount table is its own; with `hideSmartctl` the installed smartctl is an
// empty file there that nobody may run. The answer is the child's verdict; absent where the machine
// refuses a private mount table (an ordinary account).
std::optional<bool> inChild(bool hideSmartctl, const std::filesystem::path& scratch,
                            const std::function<bool()>& check) {
    const pid_t child = ::fork();
    // The child leaves through _exit: returning would run the rest of the test twice and delete
    // the parent's scratch folder.
    if (child == 0) {
        // A bind mount needs an existing target; with no smartctl installed there is nothing to
        // hide and no privilege is needed.
        if (hideSmartctl && ::access(host::installedSmartctl, F_OK) == 0) {
            const auto empty = scratch / "no-smartctl";
            // Created without an execute bit, so not even root may run it.
            std::ofstream(empty).put('\n');
            // The order matters: unless the new table is made private first, the bind mount could
            // spread back to the machine's own.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(empty.c_str(), host::installedSmartctl, nullptr, MS_BIND, nullptr) != 0) {
                ::_exit(refused);
            }
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives no verdict either.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == refused) return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// A bundle as the build lays it out: the smartctl stand-in among its tools.
host::Bundle bundleWithStandIn(const testsupport::TempDir& scratch) {
    auto bundle = testsupport::bundleWithInfo(scratch, "<key>CFBundleIdentifier</key><string>test.drevon</string>");
    const auto standIn = bundle.resourcesFolder() / "bin/smartctl";
    std::filesystem::create_directories(standIn.parent_path());
    testsupport::writeFile(standIn, "#!/bin/sh\nexit 0\n");
    // Executable, so that it cannot be passed over merely for not being runnable.
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    return bundle;
}

TEST(SmartctlDetectionTests, WithoutTheInstalledSmartctlTheBundlesStandInDoesNotCountAsOne) {
    testsupport::TempDir scratch;
    const std::optional<host::Bundle> bundle = bundleWithStandIn(scratch);
    const auto located = inChild(true, scratch.path(), [&] {
        return !SmartDiagnosticsEngine::locateSmartctl(*vyra::ExternalToolRunner::system(), bundle);
    });
    if (!located) GTEST_SKIP() << "no private mount table for this account";
    EXPECT_TRUE(*located) << "the bundle's smartctl was taken for an installed one";
    const auto studio = inChild(true, scratch.path(), [] {
        return !StudioServices::standard().inspection->locateSmartctl();
    });
    // The same mounts worked just above, so a missing verdict is now a failure, not a reason to
    // skip.
    ASSERT_TRUE(studio);
    EXPECT_TRUE(*studio) << "the studio found a smartctl where none is installed";
}

TEST(SmartctlDetectionTests, TheStudioNamesTheInstalledSmartctlNotItsStandIn) {
    if (::access(host::installedSmartctl, X_OK) != 0) GTEST_SKIP() << "smartctl is not installed here";
    testsupport::TempDir scratch;
    // Nothing is hidden, so this needs no mount and works for ordinary accounts too.
    const auto named = inChild(false, scratch.path(), [] {
        return StudioServices::standard().inspection->locateSmartctl() ==
               std::filesystem::path(host::installedSmartctl);
    });
    ASSERT_TRUE(named);
    EXPECT_TRUE(*named);
}

}  // namespace
}  // namespace drevon::app::testing
