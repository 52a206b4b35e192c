/*
 * Checks how finished scans are kept in a history on disk and how the two newest scans of a drive
 * are compared. The store tests append summaries to a store in a temporary folder and compare the
 * returned list with what is loaded back. The comparison needs no store: it is a static function
 * that gets its records directly. Two builders supply the data, the record builder starting from
 * the summary builder, so figures a test does not set are equal in all records.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"
#include "DrevonCoreTests/Samples/DriveStoreSamples.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::SurfaceScanDiff;
using drevon::SurfaceScanHistoryStore;
using drevon::SurfaceScanRecord;
using drevon::SurfaceScanSummary;
using testsupport::TempDir;
using namespace std::chrono_literals;

// One fixed time for all summaries; the comparison tests add hours to it where the order by date
// matters.
const auto scannedAt = samples::at("2026-11-01T08:00:00Z");

SurfaceScanSummary summary(std::int64_t completedCells, std::int64_t badBlocks = 0) {
    SurfaceScanSummary s;
    s.targetDisplayName = "Samsung SSD 870 EVO 1TB";
    s.mode = drevon::SurfaceScanMode::fullLinear;
    // Counts 4 MiB for each completed cell, so bytes and cells agree.
    s.scannedBytes = 4'194'304ull * static_cast<std::uint64_t>(completedCells);
    s.totalCells = 1024;
    s.completedCells = completedCells;
    s.badBlockCount = badBlocks;
    s.p99LatencyMs = 3.5;
    s.avgThroughputMBps = 512.25;
    s.elapsedSeconds = 42;
    s.scannedAt = scannedAt;
    return s;
}

SurfaceScanRecord record(const std::string& driveKey, const std::string& diskID,
                         std::chrono::system_clock::time_point at, std::int64_t badBlocks, std::int64_t slow = 0) {
    // Starts from a ten-cell summary, then overwrites what the comparison looks at. The p99
    // latency is set to the bad block count, so the expected p99 figures can be read off the
    // records.
    auto r = SurfaceScanRecord::from(summary(10, badBlocks), driveKey, diskID);
    r.scannedAt = at;
    r.verySlowCount = slow;
    r.p99LatencyMs = static_cast<double>(badBlocks);
    return r;
}

TEST(SurfaceScanHistoryStore, StoresFinishedScansNewestFirstUpToItsCap) {
    TempDir folder;
    SurfaceScanHistoryStore store(folder.path(), 3);
    // The requested cap of 3 is below the minimum and is raised to 10.
    EXPECT_EQ(store.maxRecords(), 10);

    // A scan that completed no cell leaves no trace, not even a file.
    EXPECT_TRUE(store.append(summary(0), "sn:S1", "disk1").value.empty());
    EXPECT_FALSE(std::filesystem::exists(store.fileURL()));

    const auto one = store.append(summary(1), "sn:S1", "disk1");
    EXPECT_FALSE(one.writeError);
    ASSERT_EQ(one.value.size(), 1u);
    EXPECT_EQ(one.value[0].driveKey, "sn:S1");
    EXPECT_EQ(one.value[0].scannedAt, scannedAt);
    EXPECT_EQ(store.loadRecords(), one.value);

    // The same summary twice is two records.
    const auto two = store.append(summary(1), "sn:S1", "disk1").value;
    ASSERT_EQ(two.size(), 2u);
    // Each append makes a new id, which is what tells two records of the same scan apart.
    EXPECT_NE(two[0].id, two[1].id);

    // Eight more appends, with 2 to 9 cells, fill the store to exactly ten records.
    for (int n = 2; n < 10; ++n) ASSERT_FALSE(store.append(summary(n), "sn:S1", "disk1").writeError);
    const auto full = store.loadRecords();
    ASSERT_EQ(full.size(), 10u);
    const auto capped = store.append(summary(500), "sn:S2", "disk2").value;
    ASSERT_EQ(capped.size(), 10u);
    EXPECT_EQ(capped[0].completedCells, 500);
    // The new record goes to the front and the oldest drops out: what was at index 8 is now last.
    // All dates are equal here, so the order comes from the appends.
    EXPECT_EQ(capped[9], full[8]);
    EXPECT_EQ(store.loadRecords(), capped);

    EXPECT_FALSE(store.clearAll());
    EXPECT_TRUE(store.loadRecords().empty());
}

TEST(SurfaceScanHistoryStore, LatestDiffComparesTheDrivesTwoNewestScansByDate) {
    // A single scan has nothing to be compared with, so there is no diff.
    EXPECT_FALSE(SurfaceScanHistoryStore::computeLatestDiff("sn:A", "disk1", {record("sn:A", "disk1", scannedAt, 0)}));

    // Matched by drive key or by disk id; the newest by date was inserted last; another drive's scan is newer still.
    const std::vector<SurfaceScanRecord> records = {
        record("sn:OTHER", "disk9", scannedAt + 9h, 50),
        record("sn:A", "disk1", scannedAt, 1),
        record("sn:A", "disk4", scannedAt + 2h, 7, 2),
        record("sn:B", "disk1", scannedAt + 3h, 4, 6),
    };
    // The other drive's record is left out although it is the newest. Of the three matches, the
    // one at +3 h is the latest and the one at +2 h the previous, so bad blocks go from 7 to 4, a
    // delta of -3, and slow ones from 2 to 6, a delta of 4.
    const auto diff = SurfaceScanHistoryStore::computeLatestDiff("sn:A", "disk1", records);
    ASSERT_TRUE(diff);
    EXPECT_EQ(*diff, (SurfaceScanDiff{.previousScanDate = scannedAt + 2h,
                                      .badBlockDelta = -3,
                                      .slowBlockDelta = 4,
                                      .previousP99Ms = 7,
                                      .currentP99Ms = 4,
                                      .previousThroughputMBps = 512.25,
                                      .currentThroughputMBps = 512.25}));

    // Equal dates: the record nearer the front is the latest.
    const auto tie = SurfaceScanHistoryStore::computeLatestDiff(
        "sn:A", "disk1", {record("sn:A", "disk1", scannedAt, 5), record("sn:A", "disk1", scannedAt, 2)});
    // The front record has 5 bad blocks and the one behind it 2; taking them the other way round
    // would give -3.
    EXPECT_EQ(tie->badBlockDelta, 3);
}

}  // namespace
