/*
 * Checks that monitor settings survive a save and load unchanged, that an unreadable record gives
 * the defaults and that a failed save is reported. The first two tests share one defaults name and
 * remove the key when done, so that each starts without a record.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Services/SmartSettingsStore.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::SmartMonitorSettings;
using drevon::SmartSettingsStore;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(SmartSettingsStore, KeepsTheRecordAsCompactJsonDataAsItWasGiven) {
    host::UserDefaults defaults("com.brantovel.drevon.settings-test");
    SmartSettingsStore store(defaults);
    EXPECT_EQ(store.load(), SmartMonitorSettings{});

    SmartMonitorSettings settings;
    settings.tempWarningCelsius = 20;  // outside the range the constructor would clamp to
    settings.enablePeriodicCheck = true;
    settings.notifyOnCriticalAlert = false;
    // The return value is an error, so false means that the save succeeded.
    EXPECT_FALSE(store.save(settings));
    EXPECT_EQ(store.load(), settings);
    // A second store finds the same settings, so they come from the stored record and not from the
    // first object.
    EXPECT_EQ(SmartSettingsStore(defaults).load(), settings);

    const auto stored = defaults.data(SmartSettingsStore::key);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), host::encodeJson(settings, host::JsonStyle::compact));
    defaults.remove(SmartSettingsStore::key);
}

TEST(SmartSettingsStore, AnUndecodableRecordReadsAsTheDefaults) {
    host::UserDefaults defaults("com.brantovel.drevon.settings-test");
    SmartSettingsStore store(defaults);
    const auto stored =
        host::parseJson(host::encodeJson(SmartMonitorSettings(70, 85, 60, true, 30, true, true, false)));
    // One absent field is enough to reject the whole record; the fields that can be read are not
    // kept.
    auto olderVersion = stored;
    olderVersion.erase("notifyOnCriticalAlert");
    auto textNumber = stored;
    textNumber["tempWarningCelsius"] = "70";
    for (const auto& text : {olderVersion.dump(), textNumber.dump(), std::string("[]"), std::string("{")}) {
        SCOPED_TRACE(text);
        defaults.setData(SmartSettingsStore::key, bytesOf(text));
        EXPECT_EQ(store.load(), SmartMonitorSettings{});
    }
    // The record is data, not text.
    defaults.setString(SmartSettingsStore::key, stored.dump());
    EXPECT_EQ(store.load(), SmartMonitorSettings{});
    defaults.remove(SmartSettingsStore::key);
}

TEST(SmartSettingsStore, AFailedSaveIsReported) {
    testsupport::TempDir config;
    // A plain file takes the folder's place, so the folder cannot be created and the save has
    // nowhere to write.
    testsupport::writeFile(config / "Brantovel", "a file where the settings folder should be");
    testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    SmartSettingsStore store(host::UserDefaults("com.brantovel.drevon"));
    EXPECT_TRUE(store.save(SmartMonitorSettings{}));
}

}  // namespace
