/*
 * Checks how RescueSettingsStore loads and saves the settings.json in its folder. Loading gives
 * the defaults when the file is absent or is not complete, valid settings, and never a mix of the
 * two. Saving creates the folder if needed and moves an unreadable file aside before writing. Each
 * test works in its own temporary folder, except the last one, which only looks at the default
 * path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Services/RescueSettingsStore.hpp"
#include "Support/TempDir.hpp"

namespace {

using pelorin::PelorinSettings;
using pelorin::RescueFileCategory;
using pelorin::RescueSettingsStore;

// All six values differ from the defaults, so a test that reads this file cannot pass by getting
// the defaults instead.
const std::string kCompleteFile = R"({
  "deduplicateBySHA256": false,
  "defaultOutputDirectory": "/Volumes/Rescue",
  "enabledCategories": ["Photos", "Databases"],
  "enforceSameVolumeGuard": false,
  "hideDockIcon": true,
  "startInMenuBarOnly": true
})";

// Returns bare file names in sorted order, because a directory listing has no guaranteed order.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(RescueSettingsStore, WithoutAFileLoadsTheDefaults) {
    testsupport::TempDir dir("pelorin-settings");
    const auto settings = RescueSettingsStore(dir.path()).load();
    EXPECT_FALSE(settings.hideDockIcon);
    EXPECT_FALSE(settings.startInMenuBarOnly);
    EXPECT_TRUE(settings.deduplicateBySHA256);
    EXPECT_TRUE(settings.enforceSameVolumeGuard);
    // All eight categories are on by default, which is what makes the empty list in the next test
    // a real choice to preserve.
    EXPECT_EQ(settings.enabledCategories.size(), 8u);
    EXPECT_EQ(settings.defaultOutputDirectory, "");
}

TEST(RescueSettingsStore, ReadsACompleteFileAndAnEmptyCategoryList) {
    testsupport::TempDir dir("pelorin-settings");
    testsupport::writeFile(dir / "settings.json", kCompleteFile);
    const auto settings = RescueSettingsStore(dir.path()).load();
    EXPECT_TRUE(settings.hideDockIcon);
    EXPECT_EQ(settings.enabledCategories,
              (std::set<RescueFileCategory>{RescueFileCategory::photo, RescueFileCategory::database}));
    EXPECT_EQ(settings.defaultOutputDirectory, "/Volumes/Rescue");

    auto json = host::parseJson(kCompleteFile);
    // An empty list is complete settings: it loads as no categories and does not fall back to all
    // eight.
    json["enabledCategories"] = host::Json::array();
    testsupport::writeFile(dir / "settings.json", json.dump());
    EXPECT_TRUE(RescueSettingsStore(dir.path()).load().enabledCategories.empty());
}

// A file that is not whole settings is never merged with the defaults, and the next save keeps it aside
// instead of overwriting it.
TEST(RescueSettingsStore, AnIncompleteFileLoadsAsTheDefaultsAndIsKeptAsideBySave) {
    // Four ways of not being whole settings: an unknown category spelling, a missing key, a value
    // of the wrong type, and text that breaks off in the middle of a value.
    auto lowerCaseCategory = host::parseJson(kCompleteFile);
    lowerCaseCategory["enabledCategories"] = {"Photos", "databases"};
    auto withoutDockKey = host::parseJson(kCompleteFile);
    withoutDockKey.erase("hideDockIcon");
    auto wrongType = host::parseJson(kCompleteFile);
    wrongType["hideDockIcon"] = "yes";
    for (const std::string& text :
         {lowerCaseCategory.dump(), withoutDockKey.dump(), wrongType.dump(), std::string("{\"hideDockIcon\": tr")}) {
        SCOPED_TRACE(text);
        // A fresh folder for each text; files kept aside in an earlier round would upset the count
        // of two below.
        testsupport::TempDir dir("pelorin-settings");
        testsupport::writeFile(dir / "settings.json", text);
        const RescueSettingsStore store(dir.path());
        // The valid keys of the file are ignored too. For example, the text without the dock key
        // still says "/Volumes/Rescue", yet the output directory loads as the default.
        EXPECT_EQ(store.load(), PelorinSettings{});

        PelorinSettings changed;
        changed.hideDockIcon = true;
        ASSERT_TRUE(store.save(changed));
        EXPECT_EQ(store.load(), changed);
        const auto files = filesIn(dir.path());  // sorted: the kept file's name extends the new one's
        ASSERT_EQ(files.size(), 2u);
        EXPECT_TRUE(files[1].string().starts_with("settings.json.corrupt-")) << files[1];
        // The kept file holds the original text unchanged, so nothing the user wrote is lost.
        EXPECT_EQ(testsupport::readFile(dir.path() / files[1]), text);
    }
}

TEST(RescueSettingsStore, SavesSortedKeysAndReadsThemBack) {
    testsupport::TempDir dir("pelorin-settings");
    // Neither folder exists yet; save has to make both.
    const RescueSettingsStore store(dir / "new" / "folder");
    EXPECT_EQ(store.fileURL(), dir / "new" / "folder" / "settings.json");
    PelorinSettings settings;
    settings.startInMenuBarOnly = true;
    settings.enabledCategories = {RescueFileCategory::audio, RescueFileCategory::rawPhoto};
    settings.defaultOutputDirectory = "/mnt/rescue";
    ASSERT_TRUE(store.save(settings));
    EXPECT_EQ(store.load(), settings);

    const auto json = host::parseJson(testsupport::readFile(store.fileURL()));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // The exact list shows that save writes all six keys, even those that still have their default
    // value. Load needs this, since a file with a missing key counts as incomplete.
    EXPECT_EQ(keys, (std::vector<std::string>{"deduplicateBySHA256", "defaultOutputDirectory", "enabledCategories",
                                              "enforceSameVolumeGuard", "hideDockIcon", "startInMenuBarOnly"}));
    // A save where no file existed leaves settings.json alone in the folder, with no temporary or
    // set-aside file next to it.
    EXPECT_EQ(filesIn(dir / "new" / "folder"), std::vector<std::filesystem::path>{"settings.json"});
}

TEST(RescueSettingsStore, DefaultsToTheRescueFolderInApplicationSupport) {
    const RescueSettingsStore store;
    // The expected path is built from XDG_DATA_HOME, so that variable has to be set when the tests
    // run.
    EXPECT_EQ(store.fileURL(),
              std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Brantovel" / "Pelorin" / "settings.json");
}

}  // namespace
