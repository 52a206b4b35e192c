/*
 * Checks the figures a thermal stress result derives from its benchmark and temperatures, and the
 * JSON form of that result and of a volume verification report. The thermal cases share one
 * benchmark fixture in which a case picks just the random read rate. The JSON cases encode a
 * value, edit the parsed document and decode it again, which shows the keys that may be missing
 * and the one whose absence is an error.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::ThermalStressResult;

// Each call draws a new random id, so two results have the same id only when they are built from
// the same benchmark object.
ferrow::DiskBenchmarkResult benchmarkWithReadIOPS(double iops) {
    return ferrow::DiskBenchmarkResult(host::Uuid::random(), "Data", "/Volumes/Data", 256, 900, 1800, 40, 50, 9000,
                                       iops, 3.5, *host::iso8601::parse("2026-12-14T04:27:34Z"));
}

TEST(ThermalStressResult, AccessTimeComesFromTheRandomReadRate) {
    // 1000 ms shared among 2500 reads is 0.4 ms each; a rate of zero gives 0 instead of an
    // infinite time.
    EXPECT_DOUBLE_EQ(ThermalStressResult(benchmarkWithReadIOPS(2500), {}, {}, {}, false).randomReadAccessTimeMs, 0.4);
    EXPECT_EQ(ThermalStressResult(benchmarkWithReadIOPS(0), {}, {}, {}, false).randomReadAccessTimeMs, 0);

    // Setting the field after construction brings the negative rate to the thermal result whatever
    // the benchmark's constructor does with its arguments.
    auto negative = benchmarkWithReadIOPS(0);
    negative.random4KReadIOPS = -50;  // as a stored benchmark may hold it
    EXPECT_EQ(ThermalStressResult(negative, {}, {}, {}, false).randomReadAccessTimeMs, 0);
}

TEST(ThermalStressResult, DeltaIsTheRiseFromStartToPeak) {
    struct Case {
        std::optional<std::int64_t> start, peak, end;
        std::optional<std::int64_t> want;
    };
    // A peak below the start gives 0, not -2, and a missing start or peak gives no rise; the end
    // temperature plays no part. In the last row, 10 minus the smallest 64-bit value would
    // overflow, so the rise is held at the largest one.
    const Case cases[] = {
        {41, 58, 40, 17},
        {45, 43, 60, 0},
        {std::nullopt, 58, 40, std::nullopt},
        {41, std::nullopt, 70, std::nullopt},
        {std::numeric_limits<std::int64_t>::min(), 10, {}, std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThermalStressResult(benchmarkWithReadIOPS(1), c.start, c.peak, c.end, true).tempDeltaCelsius(),
                  c.want);
    }
}

TEST(ThermalStressResult, IdentityIsTheBenchmarks) {
    const auto bench = benchmarkWithReadIOPS(100);
    const ThermalStressResult a(bench, 40, 50, 45, false);
    const ThermalStressResult b(bench, 30, 31, 30, true);
    EXPECT_EQ(a.id(), bench.id);
    EXPECT_EQ(a.id(), b.id());
}

TEST(ThermalStressResult, JsonNestsTheBenchmarkAndKeepsTheStoredAccessTime) {
    const ThermalStressResult result(benchmarkWithReadIOPS(2500), 41, 58, 44, true);
    auto json = host::parseJson(host::encodeJson(result));
    EXPECT_EQ(json["benchmark"]["random4KReadIOPS"], 2500.0);
    EXPECT_EQ(host::decodeJson<ThermalStressResult>(json.dump()), result);

    // 2500 reads per second would give 0.4, so a decoded 9.0 proves that the stored figure is
    // taken and not worked out again.
    json["randomReadAccessTimeMs"] = 9.0;
    json.erase("tempStartCelsius");
    json.erase("tempPeakCelsius");
    json.erase("tempEndCelsius");
    const auto decoded = host::decodeJson<ThermalStressResult>(json.dump());
    EXPECT_EQ(decoded.randomReadAccessTimeMs, 9.0);
    EXPECT_EQ(decoded.tempEndCelsius, std::nullopt);
    EXPECT_EQ(decoded.tempDeltaCelsius(), std::nullopt);

    // The temperatures may be absent, but the throttling flag may not.
    json.erase("throttlingDetected");
    EXPECT_THROW(host::decodeJson<ThermalStressResult>(json.dump()), host::JsonDecodeError);
}

TEST(VolumeVerifyReport, JsonRoundTripsAndRequiresEveryKey) {
    const drevon::VolumeVerifyReport report{host::Uuid::random(),
                                            "disk3s1",
                                            "Data",
                                            false,
                                            8,
                                            "Volume check found problems",
                                            "Birim denetimi sorun buldu",
                                            {"Invalid sibling link", "Incorrect block count"},
                                            "** Checking volume\n",
                                            2.25,
                                            *host::iso8601::parse("2026-12-14T04:27:34Z"),
                                            std::nullopt};
    const auto text = host::encodeJson(report);
    EXPECT_EQ(host::decodeJson<drevon::VolumeVerifyReport>(text), report);

    auto json = host::parseJson(text);
    // A report without its list of issues is refused, not read as one that found none.
    json.erase("detectedIssues");
    EXPECT_THROW(host::decodeJson<drevon::VolumeVerifyReport>(json.dump()), host::JsonDecodeError);
}

}  // namespace
