/*
 * Checks the table of suite applications and the queries built on it: names and symbols, whether a
 * copy runs, whether a bundle is installed, and what launching does. Until the last test, calls go
 * to a FakeWorkspace that records activations and starts; the last one uses the system workspace
 * and really runs a script. Bundles are laid out under host::paths::home(), so a test that
 * installs one removes the Applications folder at its end; a leftover Sorvel bundle would break
 * the check that it is not installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "HostPlatform/Paths.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/TempDir.hpp"
#include "Support/SuiteTestSupport.hpp"
#include "VyraKit/System/VyraSuiteApp.hpp"

namespace {

namespace fs = std::filesystem;
using suitetest::FakeWorkspace;
using vyra::VyraSuiteApp;

const auto& cases() { return allCases(host::Tag<VyraSuiteApp>{}); }

TEST(VyraSuiteApp, TheNamedApplicationsHoldTheirPlacesNamesAndSymbols) {
    struct Row {
        std::size_t position;
        VyraSuiteApp app;
        const char* raw;
        const char* symbol;
    };
    const Row rows[] = {
        {0, VyraSuiteApp::brakka, "Brakka", "xmark.octagon.fill"},
        {1, VyraSuiteApp::kestrin, "Kestrin", "memorychip.fill"},
        {2, VyraSuiteApp::sorvel, "Sorvel", "waveform.path.ecg"},
        {6, VyraSuiteApp::prellin, "Prellin", "timer"},
        {7, VyraSuiteApp::dunmar, "Dunmar", "checklist.checked"},
        {28, VyraSuiteApp::tavlen, "Tavlen", "music.note.list"},
        {30, VyraSuiteApp::orlenz, "Orlenz", "slider.horizontal.3"},
        {38, VyraSuiteApp::ferrow, "Ferrow", "externaldrive.fill.badge.checkmark"},
        {44, VyraSuiteApp::pelorin, "Pelorin", "externaldrive.badge.timemachine"},
        {45, VyraSuiteApp::drevon, "Drevon", "stethoscope"},
    };
    // This has to stop the test on failure: the rows below index up to position 45, and a shorter
    // table would be read past its end.
    ASSERT_EQ(cases().size(), 49u);
    for (const auto& row : rows) {
        EXPECT_EQ(cases()[row.position], row.app) << row.raw;
        EXPECT_EQ(rawValue(row.app), row.raw);
        EXPECT_EQ(symbolName(row.app), row.symbol);
    }
    EXPECT_EQ(bundleIdentifier(VyraSuiteApp::drevon), "com.brantovel.drevon");
}

TEST(VyraSuiteApp, EveryCaseHasItsOwnLettersOnlyNameAndASymbol) {
    std::set<std::string> names;
    for (const auto app : cases()) {
        const std::string raw(rawValue(app));
        // insert gives false in second when the name is already in the set, so a duplicate fails
        // at its second case.
        EXPECT_TRUE(names.insert(raw).second) << raw;
        EXPECT_FALSE(raw.empty());
        // std::isalpha is undefined for negative values other than EOF, which a plain char may
        // hold; the cast keeps the argument in range.
        for (const char c : raw) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c))) << raw;
        EXPECT_FALSE(symbolName(app).empty()) << raw;
        EXPECT_EQ(fromRawValue(host::Tag<VyraSuiteApp>{}, raw), app);
    }
    EXPECT_EQ(fromRawValue(host::Tag<VyraSuiteApp>{}, "kestrin"), std::nullopt) << "letter case counts";
}

TEST(VyraSuiteApp, ARunningCopyMatchesByIdentifierOrNameIgnoringCaseAndIsActivatedInsteadOfStarted) {
    // With a bundle installed there is something to start, so the empty opened list further down
    // shows that launch preferred the running copy.
    suitetest::installBundle(host::paths::home(), "Kestrin", "Kestrin", fs::perms::owner_all);
    FakeWorkspace workspace;
    EXPECT_FALSE(isRunning(VyraSuiteApp::kestrin, workspace));

    // The identifier belongs to another program; the name alone matches, and only when letter case
    // is ignored.
    workspace.running = {{.pid = 40, .bundleIdentifier = "org.other.tool", .localizedName = "kestrin"}};
    EXPECT_TRUE(isRunning(VyraSuiteApp::kestrin, workspace));
    // Both entries match, pid 41 by identifier alone and pid 42 by name alone, so the activated
    // list shows which of them launch picks.
    workspace.running = {{.pid = 41, .bundleIdentifier = "COM.BRANTOVEL.KESTRIN", .localizedName = std::nullopt},
                         {.pid = 42, .bundleIdentifier = std::nullopt, .localizedName = "Kestrin"}};
    EXPECT_TRUE(launch(VyraSuiteApp::kestrin, workspace));
    EXPECT_EQ(workspace.activated, std::vector<std::int32_t>{41}) << "the first match in the system's order";
    EXPECT_TRUE(workspace.opened.empty()) << "a running copy is never started twice";
    fs::remove_all(host::paths::home() / "Applications");
}

TEST(VyraSuiteApp, OnlyABundleWithAnExecutableLauncherIsInstalledAndAFailedStartIsReported) {
    const auto home = host::paths::home();
    FakeWorkspace workspace;
    EXPECT_FALSE(isInstalled(VyraSuiteApp::sorvel));
    EXPECT_FALSE(launch(VyraSuiteApp::sorvel, workspace));

    fs::create_directories(home / "Applications" / "Sorvel.app");
    EXPECT_FALSE(isInstalled(VyraSuiteApp::sorvel)) << "a folder of that name starts nothing";
    // The launcher differs from the bundle name in letter case only, so the lookup has to compare
    // the case exactly.
    suitetest::installBundle(home, "Sorvel", "sorvel", fs::perms::owner_all);
    EXPECT_FALSE(isInstalled(VyraSuiteApp::sorvel)) << "only the command-line tool, which is not the application";
    suitetest::installBundle(home, "Sorvel", "Sorvel", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(isInstalled(VyraSuiteApp::sorvel)) << "a launcher that may not run";
    const auto bundle = suitetest::installBundle(home, "Sorvel", "Sorvel", fs::perms::owner_all);
    EXPECT_EQ(installedURL(VyraSuiteApp::sorvel), bundle);

    EXPECT_TRUE(launch(VyraSuiteApp::sorvel, workspace));
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0].first, bundle / "Contents" / "MacOS" / "Sorvel") << "the application, not the tool";
    EXPECT_TRUE(workspace.opened[0].second);
    // The bundle is still installed and startable here; the false result comes from the workspace
    // alone and has to reach the caller.
    workspace.openSucceeds = false;
    EXPECT_FALSE(launch(VyraSuiteApp::sorvel, workspace));
    fs::remove_all(home / "Applications");
}

TEST(VyraSuiteApp, TheSystemWorkspaceListsThisProcessAndStartsOnlyWhatCanRun) {
    auto& workspace = vyra::VyraWorkspace::system();
    bool listed = false;
    for (const auto& application : workspace.runningApplications()) {
        // Other processes leave the flag alone; the entry with our own pid decides it.
        if (application.pid == ::getpid()) listed = application.localizedName == "VyraKitTests";
    }
    EXPECT_TRUE(listed);

    testsupport::TempDir dir;
    // The script does nothing but create this file, which is how the test can see that a detached
    // process ran.
    const auto marker = dir / "started";
    const auto script = dir / "launcher";
    testsupport::writeFile(script, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    EXPECT_FALSE(workspace.openApplication(script, true)) << "not executable";
    fs::permissions(script, fs::perms::owner_all);
    EXPECT_TRUE(workspace.openApplication(script, true));
    EXPECT_FALSE(workspace.openApplication(dir / "missing", true));
    // Root starts no launcher another account can change, such as one in that account's home kept by `sudo -E`.
    const auto plantedRan = dir / "planted-ran";
    // Giving a file to another account takes root, so for other users this part is skipped and
    // plantedRan is never created.
    if (::geteuid() == 0) {
        testsupport::makeFolder(dir / "account", 65534, 0755);
        const auto planted = dir / "account" / "launcher";
        testsupport::writeFile(planted, "#!/bin/sh\ntouch '" + plantedRan.string() + "'\n");
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
        // Mode 0711 sets the execute bits, so the refusal cannot come from a missing one, as it
        // did for the first script.
        fs::permissions(planted, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        EXPECT_FALSE(workspace.openApplication(planted, true));
    }
    // Starting does not wait for the script to finish, so the marker is polled for about 5 s at
    // most (500 times 10 ms).
    for (int i = 0; i < 500 && !fs::exists(marker); ++i) ::usleep(10'000);
    EXPECT_TRUE(fs::exists(marker)) << "the detached launcher ran";
    EXPECT_FALSE(fs::exists(plantedRan)) << "root ran another account's launcher";
}

}  // namespace
