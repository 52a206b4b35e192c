/*
 * Gives each test its own command bus wired to fake services, along with helpers that stage what
 * the bus can find: installed bundles, running apps and command files. A test sets up the apps it
 * needs, acts through the bus, then looks at the drop file path or the notification count.
 */
#pragma once
// What the suite widget tests share: a command bus over a private folder and fake desktop, sibling bundles
// installed in the private home for one test, and a summary with nothing in it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostPlatform/Paths.hpp"
#include "Support/SuiteTestSupport.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraSuiteApp.hpp"
#include "VyraKit/System/VyraSuiteCommandBus.hpp"
#include "VyraKit/System/VyraVirtualMemorySummary.hpp"

namespace suitewidgets {

struct SuiteBusFixture {
    testsupport::TempDir dir{"drevon-suite-widgets"};
    suitetest::FakeSuite suite;
    // Built from dir and suite, so it must stay declared after both; members are also destroyed in
    // reverse, which lets the bus member go first.
    std::shared_ptr<vyra::VyraSuiteCommandBus> bus =
        std::make_shared<vyra::VyraSuiteCommandBus>(dir.path(), suite.services());

    // Deletes the entire Applications folder under the home path, not just what install added, so
    // the home must be a private one.
    ~SuiteBusFixture() { std::filesystem::remove_all(host::paths::home() / "Applications"); }

    void install(vyra::VyraSuiteApp app) {
        suitetest::installBundle(host::paths::home(), std::string(rawValue(app)), std::string(rawValue(app)),
                                 std::filesystem::perms::owner_all);
    }
    // Only adds an entry to the fake workspace; no process is started, so the pid can be any
    // number.
    void runs(vyra::VyraSuiteApp app, std::int32_t pid) {
        suite.workspace.running.push_back({.pid = pid, .bundleIdentifier = bundleIdentifier(app), .localizedName = {}});
    }
    // Builds the path without creating or checking the file.
    std::filesystem::path dropFile(vyra::VyraSuiteApp app) const {
        return dir.path() / "Commands" / (lowercasedName(app) + "-cmd.json");
    }
    // The handler counts into a local variable, and the observation is held while the body runs. A
    // notification delivered after the body returns is not in the result.
    int notificationsFor(vyra::VyraSuiteApp app, const std::function<void()>& body) {
        int count = 0;
        const auto observation = suite.notifications.addObserver(vyra::VyraSuiteCommandBus::notificationName(app),
                                                                 [&](const auto&) { ++count; });
        body();
        return count;
    }
};

// Memory is half used, 8 of 16 billion bytes, at normal pressure; the other figures are zero,
// false or empty. The initializers must follow the order in which the struct declares its fields.
inline vyra::VyraVirtualMemorySummary emptySummary() {
    return {.physicalTotalBytes = 16'000'000'000,
            .physicalUsedBytes = 8'000'000'000,
            .compressedBytes = 0,
            .swapTotalBytes = 0,
            .swapUsedBytes = 0,
            .swapFileCount = 0,
            .swapEncrypted = false,
            .pressureLevel = "normal",
            .isKestrinRunning = false,
            .activeDiskPoolCount = 0,
            .diskPoolVirtualBytes = 0,
            .diskPoolActualDiskBytes = 0,
            .diskPoolNames = {},
            .mountedSparseDiskCount = 0,
            .sparseDiskVirtualBytes = 0,
            .sparseDiskActualBytes = 0,
            .sparseDiskNames = {},
            .mountedRAMDiskCount = 0,
            .ramDiskTotalBytes = 0,
            .ramDiskNames = {},
            .frozenAppCount = 0,
            .frozenPIDs = {},
            .reclaimedFromFrozenBytes = 0};
}

}  // namespace suitewidgets
