/*
 * Checks how drive health reports become points in a history file, and how a series of points is
 * boiled down to a trend. The store tests each use a temporary folder and a manual clock, so a
 * spacing of seconds is exact and no real time passes. Reports go in through record, which returns
 * the resulting list, and loadSnapshots then shows whether the file agrees with it. The trend
 * tests need neither store nor file: they hand points straight to computeTrendDelta.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Services/HealthHistoryStore.hpp"
#include "DrevonCoreTests/Samples/DriveStoreSamples.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::DriveDiagnosticReport;
using drevon::HealthHistorySnapshot;
using drevon::HealthHistoryStore;
using drevon::HealthTrendDelta;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using namespace std::chrono_literals;

// One fixed date serves both as the clock's start and as the base of the hand-made points, so
// dates can be compared for equality.
const auto startAt = samples::at("2026-11-01T08:00:00Z");

// Every report made here carries the same identifier and serial number, so two of them belong to
// one series and only the three given figures can cause a new point.
DriveDiagnosticReport driveWith(std::optional<std::int64_t> score, std::optional<std::int64_t> temperature,
                                std::uint64_t badSectors = 0) {
    auto report = samples::drive("disk2", "S2");
    report.healthScore = score;
    report.temperatureCelsius = temperature;
    report.mediaAndBadSectorCount = badSectors;
    return report;
}

// Builds a point without going through the store, which lets a test choose its date and leave
// figures out. Wear and power-on hours stay empty, so no result here can depend on them.
HealthHistorySnapshot point(std::chrono::system_clock::time_point at, std::optional<std::int64_t> temperature,
                            std::optional<std::int64_t> score = 90, std::optional<double> written = std::nullopt,
                            std::uint64_t badSectors = 0) {
    return HealthHistorySnapshot{.id = host::Uuid::random(),
                                 .diskID = "disk2",
                                 .modelName = "M",
                                 .serialNumber = "S2",
                                 .healthScore = score,
                                 .temperatureCelsius = temperature,
                                 .wearPercent = std::nullopt,
                                 .totalBytesWritten = written,
                                 .badSectorCount = badSectors,
                                 .powerOnHours = std::nullopt,
                                 .recordedAt = at};
}

// Two refreshes of one drive with a spacing of 300 seconds: does the second leave a point of its own?
TEST(HealthHistoryStore, ARefreshIsRecordedOnlyWhenItTellsSomethingNew) {
    struct Case {
        const char* name;
        DriveDiagnosticReport first, second;
        std::chrono::seconds gap;
        std::size_t points;
    };
    // The temperature step is inclusive at 4 °C: 40 to 43 leaves one point, 40 to 44 leaves two,
    // and cooling counts the same as warming. The lost temperature starts at 3 °C on purpose, so
    // that even a missing reading taken as 0 stays below the step. Apart from the two spacing
    // cases the gap is 60 s, well short of 300, so a second point there can come only from the
    // changed figure.
    const Case cases[] = {
        {"3 °C warmer", driveWith(90, 40), driveWith(90, 43), 60s, 1},
        {"4 °C warmer", driveWith(90, 40), driveWith(90, 44), 60s, 2},
        {"4 °C cooler", driveWith(90, 44), driveWith(90, 40), 60s, 2},
        {"temperature lost after 3 °C", driveWith(90, 3), driveWith(90, std::nullopt), 60s, 1},
        {"score lost", driveWith(90, 40), driveWith(std::nullopt, 40), 60s, 2},
        {"score changed", driveWith(90, 40), driveWith(89, 40), 60s, 2},
        {"new bad sector", driveWith(90, 40), driveWith(90, 40, 1), 60s, 2},
        {"spacing not reached", driveWith(90, 40), driveWith(90, 40), 299s, 1},
        {"spacing reached", driveWith(90, 40), driveWith(90, 40), 300s, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the points of the case before out of the count.
        TempDir folder;
        host::ManualClock clock(startAt);
        HealthHistoryStore store(folder.path(), 500, clock);
        EXPECT_FALSE(store.record({c.first}, 300).writeError);
        // Only this moves time on. The spacing is inclusive: a gap of 299 s leaves one point, 300
        // s leaves two.
        clock.advance(c.gap);
        const auto result = store.record({c.second}, 300);
        EXPECT_FALSE(result.writeError);
        EXPECT_EQ(result.value.size(), c.points);
        // The returned list must equal what is read back from the file, whether or not the second
        // report was recorded.
        EXPECT_EQ(store.loadSnapshots(), result.value);
    }
}

TEST(HealthHistoryStore, SnapshotCopiesTheReportAndASkippedRefreshLeavesTheFileAlone) {
    TempDir folder;
    host::ManualClock clock(startAt);
    HealthHistoryStore store(folder.path(), 500, clock);
    const auto report = samples::drive("disk2", "S2");
    const auto recorded = store.record({report}, 300).value;
    ASSERT_EQ(recorded.size(), 1u);
    const auto& snapshot = recorded[0];
    EXPECT_EQ(snapshot.modelName, report.displayName());
    EXPECT_EQ(snapshot.badSectorCount, report.mediaAndBadSectorCount);
    EXPECT_EQ(snapshot.powerOnHours, report.powerOnHours);
    EXPECT_EQ(snapshot.recordedAt, startAt);

    // Wear and writes alone are not worth a point; the file is not even rewritten.
    writeFile(store.fileURL(), host::encodeJson(recorded, host::JsonStyle::compact));
    // The file now holds compact JSON put there by hand, so the text comparison below catches a
    // rewrite in any other layout. Only 10 s pass, which rules out the spacing as a reason for a
    // new point.
    auto used = report;
    used.wearPercent = 50;
    used.totalBytesWritten = 1e15;
    clock.advance(10s);
    EXPECT_EQ(store.record({used}, 300).value, recorded);
    EXPECT_EQ(readFile(store.fileURL()), host::encodeJson(recorded, host::JsonStyle::compact));

    // With NVMe telemetry gone the drive's name changes: a new series starts at once.
    auto renamed = report;
    // The assertion below guards the premise: if the name stayed the same, the second point would
    // prove nothing. The clock still stands 10 s after the first point, so the spacing cannot
    // explain it either.
    renamed.nvmeTelemetry.reset();
    ASSERT_NE(renamed.displayName(), report.displayName());
    EXPECT_EQ(store.record({renamed}, 300).value.size(), 2u);

    // Points added earlier in the same call count as the drive's last point.
    EXPECT_EQ(store.record({driveWith(10, 80), driveWith(10, 80)}, 300).value.size(), 3u);
}

TEST(HealthHistoryStore, KeepsTheNewestPointsUpToItsCap) {
    TempDir folder;
    host::ManualClock clock(startAt);
    HealthHistoryStore store(folder.path(), 5, clock);
    // A cap of 5 is raised to 20, the least the store accepts here.
    EXPECT_EQ(store.maxSnapshots(), 20);

    std::vector<HealthHistorySnapshot> full;
    // One point an hour, from 21 hours before the start up to 1 hour before it, oldest first. That
    // is one more than the cap of 20.
    for (int n = 0; n < 21; ++n) full.push_back(point(startAt - std::chrono::hours(21 - n), 30 + n));
    writeFile(store.fileURL(), host::encodeJson(full));

    // No reports: nothing written, even over the cap.
    EXPECT_EQ(store.record({}, 300).value.size(), 21u);
    EXPECT_EQ(store.loadSnapshots().size(), 21u);

    // The new drive makes 22 points, so the two oldest go and full[2] becomes the first. The cap
    // covers all drives together: disk2 loses points because disk9 gained one, leaving 21 - 2 =
    // 19.
    const auto result = store.record({samples::drive("disk9", "S9")}, 300).value;
    ASSERT_EQ(result.size(), 20u);
    EXPECT_EQ(result.front(), full[2]);
    EXPECT_EQ(result.back().diskID, "disk9");
    EXPECT_EQ(store.loadSnapshots(), result);

    EXPECT_EQ(store.snapshots("disk9").size(), 1u);
    EXPECT_EQ(store.snapshots("disk2").size(), 19u);
    // Identifiers must match in full; a mere prefix finds nothing.
    EXPECT_TRUE(store.snapshots("disk").empty());

    EXPECT_FALSE(store.clearAll());
    EXPECT_TRUE(store.loadSnapshots().empty());
}

TEST(HealthHistoryStore, TrendRunsFromTheEarliestToTheLatestPoint) {
    // Without points there is no trend at all, rather than one full of zeros.
    EXPECT_FALSE(HealthHistoryStore::computeTrendDelta({}));

    const auto single = HealthHistoryStore::computeTrendDelta({point(startAt, 41)});
    EXPECT_EQ(single, (HealthTrendDelta{.snapshotCount = 1,
                                        .firstRecordedAt = startAt,
                                        .latestRecordedAt = startAt,
                                        .healthDelta = 0,
                                        .badSectorDelta = 0,
                                        .bytesWrittenDelta = 0,
                                        .minTempCelsius = 41,
                                        .avgTempCelsius = 41.0,
                                        .maxTempCelsius = 41}));
    // Temperatures are absent, not 0, when no point has one.
    const auto noTemperature = HealthHistoryStore::computeTrendDelta({point(startAt, std::nullopt)});
    EXPECT_FALSE(noTemperature->minTempCelsius || noTemperature->avgTempCelsius || noTemperature->maxTempCelsius);

    // Given out of order; the latest has fewer bad sectors and a first figure of bytes written.
    const auto trend = HealthHistoryStore::computeTrendDelta({
        point(startAt + 2h, 50, 70, 4e12, 3),
        point(startAt, 40, 90, std::nullopt, 5),
        point(startAt + 1h, std::nullopt, 80, 1e12, 9),
    });
    // Sorted by date, the ends are 90 and 70 for health and 5 and 3 for bad sectors, giving -20
    // and -2; the 9 bad sectors in between do not count. The earliest point has no bytes written
    // and counts as 0, so the whole 4e12 is the increase. The point without a temperature is left
    // out of the average: (40 + 50) / 2 = 45.
    ASSERT_TRUE(trend);
    EXPECT_EQ(trend->snapshotCount, 3);
    EXPECT_EQ(trend->firstRecordedAt, startAt);
    EXPECT_EQ(trend->latestRecordedAt, startAt + 2h);
    EXPECT_EQ(trend->healthDelta, -20);
    EXPECT_EQ(trend->badSectorDelta, -2);
    EXPECT_EQ(trend->bytesWrittenDelta, 4e12);
    EXPECT_EQ(trend->minTempCelsius, 40);
    EXPECT_EQ(trend->avgTempCelsius, 45.0);
    EXPECT_EQ(trend->maxTempCelsius, 50);

    // Fewer bytes written than at first counts as none; equal dates keep their order.
    const auto fell =
        HealthHistoryStore::computeTrendDelta({point(startAt, 40, 90, 5e12), point(startAt, 40, 60, 1e12)});
    // 1e12 - 5e12 would be negative and is held at 0. The health change of 60 - 90 = -30 shows
    // that the point given first is still taken as the earliest.
    EXPECT_EQ(fell->bytesWrittenDelta, 0);
    EXPECT_EQ(fell->healthDelta, -30);
}

}  // namespace
