/*
 * Tests where the limits on monitor settings apply, and which values stored health snapshots may
 * lack. Settings are brought into range by the constructor alone; later field writes and JSON
 * decoding keep what they are given. For both types a missing required key makes decoding throw,
 * while an absent optional value is simply left out of the JSON.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::HealthHistorySnapshot;
using drevon::SmartMonitorSettings;

TEST(SmartMonitorSettings, CreationClampsEveryNumber) {
    // The low ends: warning 30 becomes 40, health threshold 10 becomes 30 and interval 1 becomes
    // 5, while critical 100 comes down to 90.
    EXPECT_EQ(SmartMonitorSettings(30, 100, 10, false, 1, false, false, true),
              SmartMonitorSettings(40, 90, 30, false, 5, false, false, true));
    const SmartMonitorSettings high(99, 99, 99, true, 999, true, true, false);
    EXPECT_EQ(high.tempWarningCelsius, 80);
    EXPECT_EQ(high.healthWarningThreshold, 95);
    EXPECT_EQ(high.periodicIntervalMinutes, 180);

    // The warning is clamped first, then critical is held between that result plus 5 and 90. So
    // 85/50 gives 80 and then 85, and 60/62 lifts critical to 65. As the warning stops at 80, its
    // lower bound for critical cannot pass 90.
    const std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t> temperatures[] = {
        {85, 50, 80, 85}, {60, 62, 60, 65}, {70, 95, 70, 90}};
    for (const auto& [warning, critical, expectedWarning, expectedCritical] : temperatures) {
        const SmartMonitorSettings s(warning, critical, 80, false, 15, false, false, true);
        EXPECT_EQ(s.tempWarningCelsius, expectedWarning) << warning << "/" << critical;
        EXPECT_EQ(s.tempCriticalCelsius, expectedCritical) << warning << "/" << critical;
    }

    const SmartMonitorSettings defaults;
    // Pins the default values; they also lie within the limits, as the constructor leaves them
    // unchanged.
    EXPECT_EQ(SmartMonitorSettings(55, 68, 80, false, 15, false, false, true), defaults);
}

TEST(SmartMonitorSettings, FieldWritesAndDecodingDoNotClamp) {
    SmartMonitorSettings settings;
    // Above the constructor's limit of 180, yet kept.
    settings.periodicIntervalMinutes = 200;
    EXPECT_EQ(settings.periodicIntervalMinutes, 200);

    auto json = host::parseJson(host::encodeJson(SmartMonitorSettings{}));
    EXPECT_EQ(json.size(), 8u);
    // Below the constructor's minimum of 40, so decoding evidently does not apply the clamp.
    json["tempWarningCelsius"] = 30;
    EXPECT_EQ(host::decodeJson<SmartMonitorSettings>(json.dump()).tempWarningCelsius, 30);
    json.erase("notifyOnCriticalAlert");
    // A missing key is an error; the default is not filled in silently.
    EXPECT_THROW(host::decodeJson<SmartMonitorSettings>(json.dump()), host::JsonDecodeError);
}

TEST(HealthHistorySnapshot, OptionalValuesMayBeMissingRequiredOnesMayNot) {
    const HealthHistorySnapshot snapshot{.id = host::Uuid::random(),
                                         .diskID = "disk4",
                                         .modelName = "ST2000DM008-2FR102",
                                         .serialNumber = "ZFL1A2B3",
                                         .healthScore = std::nullopt,
                                         .temperatureCelsius = 41,
                                         .wearPercent = std::nullopt,
                                         .totalBytesWritten = 81'233'000'000'000.0,
                                         .badSectorCount = 24,
                                         .powerOnHours = std::nullopt,
                                         .recordedAt = *host::iso8601::parse("2026-12-14T04:27:34Z")};
    auto json = host::parseJson(host::encodeJson(snapshot));
    // An empty optional leaves no key at all, and decoding turns the missing key back into an
    // empty optional, so the round trip compares equal.
    EXPECT_FALSE(json.contains("healthScore"));
    EXPECT_FALSE(json.contains("powerOnHours"));
    EXPECT_EQ(host::decodeJson<HealthHistorySnapshot>(json.dump()), snapshot);

    json.erase("badSectorCount");
    EXPECT_THROW(host::decodeJson<HealthHistorySnapshot>(json.dump()), host::JsonDecodeError);
}

}  // namespace
