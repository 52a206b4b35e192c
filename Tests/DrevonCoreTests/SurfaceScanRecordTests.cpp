/*
 * Checks the stored form of a surface scan and the rule that calls a comparison worse. A finished
 * summary is turned into a record, whose figures are compared with the summary's and which is then
 * sent through JSON and back. The JSON is also altered to show which input is refused. The
 * worsening rule is tested on its own, with differences built by hand.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::SurfaceScanDiff;
using drevon::SurfaceScanRecord;

// The counts and latencies all differ from one another, so a figure copied into the wrong field
// shows up.
drevon::SurfaceScanSummary finishedSummary() {
    drevon::SurfaceScanSummary s;
    s.targetDisplayName = "WD Elements";
    s.targetPath = "/dev/disk6";
    s.mode = drevon::SurfaceScanMode::fullLinear;
    s.totalBytes = 2'000'398'934'016;
    s.scannedBytes = 2'000'398'934'016;
    s.totalCells = 4096;
    s.completedCells = 4096;
    s.badBlockCount = 2;
    s.criticalDelayCount = 3;
    s.verySlowCount = 11;
    s.slowCount = 40;
    s.avgLatencyMs = 8.25;
    s.p95LatencyMs = 31.5;
    s.p99LatencyMs = 140.75;
    s.avgThroughputMBps = 121.5;
    s.elapsedSeconds = 16'400;
    s.isCompleted = true;
    s.scannedAt = *host::iso8601::parse("2026-12-14T04:27:34Z");
    return s;
}

TEST(SurfaceScanRecord, FromKeepsTheSummaryFiguresUnderANewId) {
    const auto summary = finishedSummary();
    const auto a = SurfaceScanRecord::from(summary, "serial:WX12", "disk6");
    const auto b = SurfaceScanRecord::from(summary, "serial:WX12", "disk6");
    // Equality includes the id, and each conversion draws a new one. Once the ids are made equal
    // the records match, so nothing else differs between two conversions of the same summary.
    EXPECT_NE(a, b);
    auto sameId = b;
    sameId.id = a.id;
    EXPECT_EQ(a, sameId);

    EXPECT_EQ(a.driveKey, "serial:WX12");
    EXPECT_EQ(a.diskID, "disk6");
    EXPECT_EQ(a.targetDisplayName, "WD Elements");
    EXPECT_EQ(a.mode, drevon::SurfaceScanMode::fullLinear);
    EXPECT_EQ(a.scannedBytes, 2'000'398'934'016u);
    EXPECT_EQ(a.completedCells, 4096);
    EXPECT_EQ(a.badBlockCount, 2);
    EXPECT_EQ(a.criticalDelayCount, 3);
    EXPECT_EQ(a.verySlowCount, 11);
    EXPECT_EQ(a.avgLatencyMs, 8.25);
    EXPECT_EQ(a.p95LatencyMs, 31.5);
    EXPECT_EQ(a.p99LatencyMs, 140.75);
    EXPECT_EQ(a.avgThroughputMBps, 121.5);
    EXPECT_EQ(a.elapsedSeconds, 16'400);
    EXPECT_EQ(a.scannedAt, summary.scannedAt);
}

TEST(SurfaceScanRecord, JsonRoundTripsAndRefusesUnknownModes) {
    const auto record = SurfaceScanRecord::from(finishedSummary(), "serial:WX12", "disk6");
    auto json = host::parseJson(host::encodeJson(record));
    EXPECT_EQ(json["mode"], "fullLinear");
    EXPECT_EQ(json["id"], record.id.uuidString());
    EXPECT_EQ(host::decodeJson<SurfaceScanRecord>(json.dump()), record);

    // Mode names are matched by exact case, so a lower-case l is enough to be refused.
    json["mode"] = "fulllinear";
    EXPECT_THROW(host::decodeJson<SurfaceScanRecord>(json.dump()), host::JsonDecodeError);
    // The valid mode is put back first, so that the next error can only come from the missing
    // count.
    json["mode"] = "fullLinear";
    json.erase("verySlowCount");
    EXPECT_THROW(host::decodeJson<SurfaceScanRecord>(json.dump()), host::JsonDecodeError);
}

TEST(SurfaceScanDiff, WorseningRule) {
    struct Case {
        const char* what;
        std::int64_t badDelta, slowDelta;
        double previousP99, currentP99;
        bool worsening;
    };
    // One more bad cell, three more slow cells, or a p99 rise of 40 ms is each enough alone. The
    // first row stays just below the last two limits, with 2 cells and 39.9 ms. Both 12.5 and 52.5
    // are exact in binary, so their difference is exactly 40 and tests the limit itself. Falling
    // values never count as worse here.
    const Case cases[] = {
        {"small changes", 0, 2, 60.0, 99.9, false},
        {"three more slow cells", 0, 3, 60, 60, true},
        {"p99 up by exactly 40 ms", 0, 0, 12.5, 52.5, true},
        {"one new bad cell", 1, 0, 60, 60, true},
        {"fewer bad cells", -3, 0, 60, 60, false},
        {"p99 fell a lot", 0, -10, 400, 20, false},
    };
    for (const auto& c : cases) {
        // Throughput drops from 500 to 20 in every case, yet some expect false, so speed plays no
        // part in the rule.
        const SurfaceScanDiff diff{{}, c.badDelta, c.slowDelta, c.previousP99, c.currentP99, 500, 20};
        EXPECT_EQ(diff.hasWorseningSurface(), c.worsening) << c.what;
    }
}

}  // namespace
