// Root's studio run with an account's environment kept (sudo -E, su without "-") takes no plugin, theme, style or
// import folder of that account's: the variables are dropped before Qt reads them, unless every folder they name is
// root's alone. Checked on the rule, then on the studio program itself, whose Qt tells where it looks for plugins.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DrevonApp/App/RootQtEnvironment.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/TempDir.hpp"
#include "Support/WaitFor.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

bool drops(const std::map<std::string, std::string>& environment, uid_t user, const std::string& name) {
    const auto dropped = drevon::app::qtVariablesRootMustDrop(environment, user);
    return std::find(dropped.begin(), dropped.end(), name) != dropped.end();
}

TEST(RootQtEnvironment, RootKeepsOnlyFoldersThatAreRootsAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another account";
    testsupport::TempDir place("drevon-qt-environment");
    const auto roots = place / "roots";
    testsupport::makeFolder(roots, 0, 0755);
    testsupport::makeFolder(place / "staff", 0, 0775);
    ASSERT_EQ(::chown((place / "staff").c_str(), 0, 50), 0);
    testsupport::makeFolder(place / "wheel", 0, 0775);  // group root's: its members are root's too
    testsupport::makeFolder(place / "open", 0, 0777);
    testsupport::makeFolder(place / "theirs", kNobody, 0755);
    testsupport::makeFolder(place / "theirs/inner", 0, 0755);
    fs::create_directory_symlink(roots, place / "link");

    struct Case {
        std::string value;
        bool dropped;
    };
    const Case cases[] = {
        {roots.string(), false},
        {roots.string() + "::" + (place / "wheel").string() + ":", false},
        {(roots / "not-made-yet").string(), false},  // only root could make it
        {roots.string() + ":" + (place / "theirs").string(), true},
        {(place / "theirs/inner").string(), true},  // a root folder in an account's folder can be swapped
        {(place / "staff").string(), true},
        {(place / "open").string(), true},
        {(place / "open/missing").string(), true},
        {(place / "link").string(), true},
        {"plugins", true},
        {roots.string() + ":plugins", true},
    };
    for (const char* variable : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QML2_IMPORT_PATH",
                                 "QML_IMPORT_PATH", "QT_QPA_FONTDIR"}) {
        for (const auto& c : cases) {
            EXPECT_EQ(drops({{variable, c.value}}, 0, variable), c.dropped) << variable << "=" << c.value;
            EXPECT_FALSE(drops({{variable, c.value}}, 1000, variable)) << "an account's own choice: " << c.value;
        }
    }
    // Names pick plugins from whatever folders Qt is given; root's studio keeps Qt's own choice.
    for (const char* variable : {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_QPA_GENERIC_PLUGINS"}) {
        EXPECT_TRUE(drops({{variable, "marking"}}, 0, variable)) << variable;
        EXPECT_FALSE(drops({{variable, "marking"}}, 1000, variable)) << variable;
    }
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "PATH", "QT_SCALE_FACTOR"}) {
        EXPECT_FALSE(drops({{variable, (place / "theirs").string()}}, 0, variable)) << variable;
    }
}

// The studio's own Qt, asked to tell the folders it searches for plugins, in a second start that hands over to the
// first and ends: what it printed on its error output.
std::string pluginSearchOfASecondStart(const testsupport::ProgramOptions& running, const std::string& pluginPath) {
    auto options = running;
    options.environment["QT_DEBUG_PLUGINS"] = "1";
    options.environment["QT_PLUGIN_PATH"] = pluginPath;
    const auto second = testsupport::runProgram(fs::path(buildpaths::bundleDir) / "Contents/MacOS/Drevon", {}, options);
    EXPECT_EQ(second.exitCode, 0) << second.standardError;
    return second.standardError;
}

TEST(RootQtEnvironment, RootsStudioNeverSearchesAnAccountsPluginFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another account";
    testsupport::TempDir place("drevon-qt-plugins");
    testsupport::makeFolder(place / "runtime", 0, 0700);
    testsupport::makeFolder(place / "roots-plugins", 0, 0755);
    testsupport::makeFolder(place / "their-plugins", kNobody, 0755);
    auto options = testsupport::onSimulatedMachine("macbook-pro-nvme");
    options.environment["QT_QPA_PLATFORM"] = "offscreen";
    options.environment["XDG_RUNTIME_DIR"] = (place / "runtime").string();
    testsupport::RunningProgram studio(fs::path(buildpaths::bundleDir) / "Contents/MacOS/Drevon", {}, options);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return studio.hasEnded() || fs::exists(place / "runtime/drevon-studio.socket"); }, 180s));
    ASSERT_FALSE(studio.hasEnded()) << studio.finish().standardError;

    const auto roots = (place / "roots-plugins").string();
    const auto theirs = (place / "their-plugins").string();
    // Qt does tell a folder it is given, when that folder is root's alone.
    EXPECT_NE(pluginSearchOfASecondStart(options, roots).find(roots), std::string::npos);
    for (const auto& kept : {theirs, theirs + ":" + roots, roots + ":" + theirs}) {
        const auto told = pluginSearchOfASecondStart(options, kept);
        EXPECT_NE(told.find("checking directory path"), std::string::npos) << told;
        EXPECT_EQ(told.find(theirs), std::string::npos) << told;
    }

    ::kill(studio.pid(), SIGTERM);
    EXPECT_EQ(studio.finish().exitCode, 128 + SIGTERM);
}

}  // namespace
