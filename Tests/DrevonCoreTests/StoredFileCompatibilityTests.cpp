// Files that users' machines already hold, as this version writes them: each store must still read every value of
// them. Reading and writing back must give the stored JSON unchanged, so a renamed key shows up both when it is
// required (the file reads as empty) and when it is optional (the value reads as absent and is not written back).
#include <gtest/gtest.h>

#include <filesystem>

#include "HostPlatform/BuildPaths.hpp"
#include "DrevonCore/Services/DriveBaselineStore.hpp"
#include "DrevonCore/Services/DriveLabelStore.hpp"
#include "DrevonCore/Services/HealthHistoryStore.hpp"
#include "DrevonCore/Services/SmartSettingsStore.hpp"
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using namespace drevon;
using testsupport::readFile;
using testsupport::TempDir;

const std::filesystem::path fixtures = std::filesystem::path(buildpaths::fixturesDir) / "stores";

// A copy of the stored files, so a store that met a fault could move nothing out of the source tree.
class StoredFiles : public ::testing::Test {
protected:
    StoredFiles() { std::filesystem::copy(fixtures, folder.path(), std::filesystem::copy_options::recursive); }

    host::Json stored(const std::string& name) const { return host::parseJson(readFile(fixtures / name)); }

    template <class Value>
    void expectSameJson(const Value& loaded, const std::string& name) const {
        EXPECT_EQ(host::parseJson(host::encodeJson(loaded)), stored(name)) << name;
    }

    TempDir folder;
};

TEST_F(StoredFiles, BaselinesReadBackWhole) {
    const auto baselines = DriveBaselineStore(folder.path()).loadAll();
    ASSERT_EQ(baselines.size(), 2u);
    EXPECT_TRUE(baselines.at("sn:S2").healthScore.has_value());
    expectSameJson(baselines, "baselines.json");
}

TEST_F(StoredFiles, DriveNotesReadBackWhole) {
    const auto notes = DriveLabelStore(folder.path()).loadAll();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes.at("sn:S2").customLabel, "Archive \"B\"");
    expectSameJson(notes, "drive_notes.json");
}

TEST_F(StoredFiles, HealthHistoryReadsBackWhole) {
    const auto history = HealthHistoryStore(folder.path(), 20).loadSnapshots();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_TRUE(history.front().temperatureCelsius.has_value());
    expectSameJson(history, "history.json");
}

TEST_F(StoredFiles, SurfaceScanRecordsReadBackWhole) {
    const auto records = SurfaceScanHistoryStore(folder.path(), 10).loadRecords();
    ASSERT_EQ(records.size(), 2u);
    expectSameJson(records, "surface_scans.json");
}

TEST_F(StoredFiles, MonitorSettingsReadBackWhole) {
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", (folder.path() / "config").string());
    const host::UserDefaults defaults("com.brantovel.drevon");
    const auto settings = SmartSettingsStore(defaults).load();
    EXPECT_NE(settings, SmartMonitorSettings{});  // the stored record differs from the defaults in every key

    const auto data = defaults.data(SmartSettingsStore::key);
    ASSERT_TRUE(data);
    EXPECT_EQ(host::parseJson(host::encodeJson(settings)), host::parseJson(std::string(data->begin(), data->end())));
}

}  // namespace
