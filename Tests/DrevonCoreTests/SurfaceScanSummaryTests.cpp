/*
 * Checks how a surface scan summary is built, what it derives and how it survives JSON. Two
 * helpers make samples and whole summaries, and one percentile table feeds both the summary's own
 * calculation and the live tally, so the two cannot drift apart. The creation tests then show when
 * statistics handed to the constructor are kept and when they are worked out again from samples or
 * curve. The derived tests start from a default summary and set just the fields a rule reads, and
 * the JSON tests show that decoding takes stored figures as they are.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DrevonCore/Engine/SurfaceScanTally.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::SurfaceBlockSample;
using drevon::SurfaceLatencyTier;
using drevon::SurfaceScanMode;
using drevon::SurfaceScanSummary;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The tier comes from the latency, with no read error, so a sample cannot contradict itself: 1 ms
// and 600 ms get different tiers without the caller naming them. Offsets follow the index in
// 4096-byte steps, so index 2 starts at 8192. The five trailing optionals stay absent.
SurfaceBlockSample sampleWithLatency(std::int64_t index, double latencyMs) {
    return {index, static_cast<std::uint64_t>(index) * 4096, 4096, latencyMs, 80,
            drevon::classifySurfaceLatency(latencyMs, false), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt};
}

// Every field starts absent, so a test names just the statistics it hands over, as in {.p50 = 99,
// .p99 = 99}. Designated initialisers must keep the order of declaration, so reordering these
// fields breaks the callers.
struct GivenStatistics {
    std::optional<double> p50{}, p95{}, p99{}, outer{}, inner{};
};

// The constructor takes its arguments by position, and many neighbours are plain numbers that
// would swap without a compile error. The two cell tiers, good and untested, are what the JSON
// test later expects as 2 and 0. The parsed date is dereferenced unchecked, so the literal has to
// stay valid ISO 8601.
SurfaceScanSummary makeSummary(std::vector<SurfaceBlockSample> samples, std::vector<double> curve,
                               GivenStatistics given) {
    return SurfaceScanSummary("Data", "/dev/disk4", SurfaceScanMode::quickZones, 1'000'000, 500'000, 256, 128, 0,
                              100, {SurfaceLatencyTier::good, SurfaceLatencyTier::untested}, std::move(samples),
                              std::move(curve), 1, 2, 3, 4, 5, 6, 0.5, 7.5, 40, given.p50, given.p95, given.p99,
                              given.outer, given.inner, 90, 85, 12, 30.0, {}, 0, "zone 128", false, false,
                              *host::iso8601::parse("2026-12-14T04:27:34Z"));
}

struct PercentileCase {
    const char* what;
    std::vector<double> values;
    SurfaceScanSummary::LatencyPercentiles want;
};

// The expected figures fit the sorted position p × (n − 1), rounded to the nearest with halves
// going up. For twenty values p50 is 9.5, so position 10 counted from zero, which holds 11; p95 is
// 18.05, so position 18, which holds 19. With two values 0.5 rounds to 1, which is why the larger
// one is the median. Unusable values leave before n is counted.
const std::vector<PercentileCase>& percentileCases() {
    static const std::vector<PercentileCase> cases{
        {"empty", {}, {0, 0, 0}},
        {"nothing usable", {-1, kNaN, kInf, -kInf}, {0, 0, 0}},
        {"one to ten shuffled", {7, 3, 10, 1, 9, 2, 8, 5, 4, 6}, {6, 10, 10}},
        {"two values take the larger median", {8, 2}, {8, 8, 8}},
        {"one value", {3.5}, {3.5, 3.5, 3.5}},
        {"dropped values do not count", {-5, 1, kNaN, 2, kInf}, {2, 2, 2}},
        {"negative zero counts as zero", {-0.0}, {0, 0, 0}},
        {"reads of zero milliseconds are kept", {0, 5, -0.0, 0}, {0, 5, 5}},
        {"twenty values", {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, {11, 19, 20}},
    };
    return cases;
}

TEST(SurfaceScanSummaryStatistics, PercentilesDropNegativeAndNonFiniteValues) {
    for (const auto& c : percentileCases()) {
        EXPECT_EQ(SurfaceScanSummary::computeLatencyPercentiles(c.values), c.want) << c.what;
    }
}

// The live scan keeps its read times sorted as they arrive; its figures must be the summary's.
TEST(SurfaceScanSummaryStatistics, LiveTallyCountsTheSameReadsAsTheSummary) {
    for (const auto& c : percentileCases()) {
        drevon::SurfaceScanTally tally(c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // The raw values go in unfiltered, NaN and infinities included, so the tally itself
            // has to leave them out. A NaN has no place in a sorted sequence and would spoil the
            // order that the percentile lookup needs.
            tally.record(sampleWithLatency(static_cast<std::int64_t>(i), c.values[i]), i, 4096, 0.001);
        }
        EXPECT_EQ(tally.percentiles(), c.want) << c.what;
    }
}

// Each zone is the mean of a fifth of the values, rounded down, taken from either end of the
// curve. Fewer than ten usable values give a default ZoneSpeeds.
TEST(SurfaceScanSummaryStatistics, ZoneSpeedsNeedTenPositiveValues) {
    auto ramp = [](int n) {
        std::vector<double> values;
        for (int i = 1; i <= n; ++i) values.push_back(i * 10.0);
        return values;
    };
    EXPECT_EQ(SurfaceScanSummary::computeOuterInnerZoneSpeeds(ramp(9)), SurfaceScanSummary::ZoneSpeeds{});
    EXPECT_EQ(SurfaceScanSummary::computeOuterInnerZoneSpeeds(ramp(10)), (SurfaceScanSummary::ZoneSpeeds{15, 95}));
    // Fourteen values still make zones of two: (10 + 20) / 2 = 15 and (130 + 140) / 2 = 135. At
    // fifteen the zones grow to three, which gives 20 and 140.
    EXPECT_EQ(SurfaceScanSummary::computeOuterInnerZoneSpeeds(ramp(14)), (SurfaceScanSummary::ZoneSpeeds{15, 135}));
    EXPECT_EQ(SurfaceScanSummary::computeOuterInnerZoneSpeeds(ramp(15)), (SurfaceScanSummary::ZoneSpeeds{20, 140}));

    auto padded = ramp(9);
    // Thirteen entries, but nine usable ones: the minimum of ten is tested after zero, negative
    // and non-finite speeds are dropped.
    padded.insert(padded.begin(), {0, kNaN, -4, kInf});
    EXPECT_EQ(SurfaceScanSummary::computeOuterInnerZoneSpeeds(padded), SurfaceScanSummary::ZoneSpeeds{});
}

TEST(SurfaceScanSummaryCreation, AnyAbsentPercentileRecomputesAllThree) {
    const std::vector<SurfaceBlockSample> samples = {sampleWithLatency(0, 1), sampleWithLatency(1, 2),
                                                     sampleWithLatency(2, 30)};
    // p95 is missing, so the two given figures are discarded as well. 99 matches no sample, so a
    // given value that slipped through would show at once.
    const auto partial = makeSummary(samples, {}, {.p50 = 99, .p99 = 99});
    EXPECT_EQ(partial.p50LatencyMs, 2);
    EXPECT_EQ(partial.p95LatencyMs, 30);
    EXPECT_EQ(partial.p99LatencyMs, 30);

    // These differ from the 2, 30 and 30 that the samples would give, which proves that a full set
    // is taken over unchanged.
    const auto given = makeSummary(samples, {}, {.p50 = 1, .p95 = 2, .p99 = 3});
    EXPECT_EQ(given.p50LatencyMs, 1);
    EXPECT_EQ(given.p95LatencyMs, 2);
    EXPECT_EQ(given.p99LatencyMs, 3);
}

TEST(SurfaceScanSummaryCreation, ZoneSpeedsAreKeptOnlyWhenBothAreGiven) {
    const auto kept = makeSummary({}, {}, {.outer = 200, .inner = 150});
    EXPECT_EQ(kept.outerZoneAvgMBps, 200);
    EXPECT_EQ(kept.innerZoneAvgMBps, 150);

    // Ten points make zones of two, so the recomputed speeds are 100 and 50. The lone outer speed
    // of 200 must give way to them, as speeds from two sources would not be comparable.
    const std::vector<double> curve = {100, 100, 90, 90, 90, 90, 90, 90, 50, 50};
    const auto recomputed = makeSummary({}, curve, {.outer = 200});
    EXPECT_EQ(recomputed.outerZoneAvgMBps, 100);
    EXPECT_EQ(recomputed.innerZoneAvgMBps, 50);

    // With no curve to recompute from, a lone inner speed is dropped rather than kept.
    EXPECT_EQ(makeSummary({}, {}, {.inner = 5}).innerZoneAvgMBps, std::nullopt);
}

TEST(SurfaceScanSummaryDerived, ProgressFraction) {
    struct Case {
        const char* what;
        SurfaceScanMode mode;
        std::uint64_t totalBytes, scannedBytes;
        std::int64_t totalCells, completedCells;
        bool completed;
        double want;
    };
    // Completion is decided first, so a finished scan gives 1 even with zero cells to divide by.
    // Deep modes take the larger of the byte and cell fractions, here 0.1 against 0.5, and an
    // unfinished one stays at 0.999 though every byte was read. Other modes go by cells alone: 128
    // of 256 is 0.5 despite a full byte count. Results are clamped, so 9 of 4 cells gives 1 and −2
    // gives 0.
    const Case cases[] = {
        {"finished without cells", SurfaceScanMode::quickZones, 0, 0, 0, 0, true, 1.0},
        {"unfinished deep scan with every byte read", SurfaceScanMode::fullLinear, 1000, 1000, 256, 10, false, 0.999},
        {"deep scan takes the larger fraction", SurfaceScanMode::deepVolumeFiles, 1000, 100, 4, 2, false, 0.5},
        {"deep scan without a byte total counts cells", SurfaceScanMode::reverseLinear, 0, 50, 4, 1, false, 0.25},
        {"no cells", SurfaceScanMode::quickZones, 1000, 500, 0, 0, false, 0.0},
        {"more cells done than planned", SurfaceScanMode::randomSeek, 0, 0, 4, 9, false, 1.0},
        {"negative cell count", SurfaceScanMode::butterflySeek, 0, 0, 4, -2, false, 0.0},
        {"half the zones", SurfaceScanMode::quickZones, 1000, 1000, 256, 128, false, 0.5},
    };
    for (const auto& c : cases) {
        SurfaceScanSummary s;
        s.mode = c.mode;
        s.totalBytes = c.totalBytes;
        s.scannedBytes = c.scannedBytes;
        s.totalCells = c.totalCells;
        s.completedCells = c.completedCells;
        s.isCompleted = c.completed;
        EXPECT_DOUBLE_EQ(s.progressFraction(), c.want) << c.what;
    }
}

// The decay is the loss relative to the outer speed: (200 − 150) / 200 is 25 %. A faster inner
// zone gives a negative figure, not zero. An outer speed of exactly 1.0 is still too low to divide
// by.
TEST(SurfaceScanSummaryDerived, ZoneSpeedDecayNeedsAnOuterSpeedAboveOne) {
    SurfaceScanSummary s;
    s.outerZoneAvgMBps = 1.0;
    s.innerZoneAvgMBps = 0.5;
    EXPECT_EQ(s.zoneSpeedDecayPercent(), std::nullopt);
    s.outerZoneAvgMBps = 200;
    s.innerZoneAvgMBps = 150;
    EXPECT_EQ(s.zoneSpeedDecayPercent(), 25);
    s.innerZoneAvgMBps = 250;
    EXPECT_EQ(s.zoneSpeedDecayPercent(), -25);
    s.innerZoneAvgMBps.reset();
    EXPECT_EQ(s.zoneSpeedDecayPercent(), std::nullopt);
}

TEST(SurfaceScanSummaryDerived, VerdictTakesTheFirstMatchingRule) {
    struct Case {
        std::int64_t totalCells, slow, verySlow, critical, bad;
        const char* en;
        const char* tr;
    };
    // Bad blocks outrank everything. Next, one critical delay or five very slow cells warn, while
    // four very slow ones do not. The notice needs more slow cells than the larger of 10 and a
    // quarter of the total: above 64 for 256 cells, above 10 for 30. A null Turkish text means
    // that only the English one is compared.
    const Case cases[] = {
        {256, 0, 0, 7, 2, "CRITICAL: 2 scanned cell(s) with unreadable sectors — back up your data immediately!",
         "KRİTİK: okunamayan sektör içeren 2 taranmış hücre — verilerinizi hemen yedekleyin!"},
        {256, 0, 3, 1, 0, "WARNING: 4 high-latency sector(s) detected — early surface degradation.",
         "UYARI: 4 yüksek gecikmeli sektör tespit edildi — yüzey aşınması başlıyor olabilir."},
        {256, 0, 5, 0, 0, "WARNING: 5 high-latency sector(s) detected — early surface degradation.", nullptr},
        {256, 65, 4, 0, 0, "NOTICE: Elevated read latency observed — verify USB/SATA cable or mechanical wear.",
         "DİKKAT: Ortalama okuma gecikmesi yüksek — kablo veya mekanik aşınmayı kontrol edin."},
        {256, 64, 4, 0, 0, "HEALTHY: Zero bad sectors or critical read delays detected across the scanned surface.",
         "SAĞLIKLI: Taranan yüzeyde bozuk sektör veya kritik gecikme tespit edilmedi."},
        {30, 11, 0, 0, 0, "NOTICE: Elevated read latency observed — verify USB/SATA cable or mechanical wear.",
         nullptr},
        {30, 10, 0, 0, 0, "HEALTHY: Zero bad sectors or critical read delays detected across the scanned surface.",
         nullptr},
        {0, 0, 0, 0, 0, "HEALTHY: Zero bad sectors or critical read delays detected across the scanned surface.",
         nullptr},
    };
    for (const auto& c : cases) {
        SurfaceScanSummary s;
        s.totalCells = c.totalCells;
        s.slowCount = c.slow;
        s.verySlowCount = c.verySlow;
        s.criticalDelayCount = c.critical;
        s.badBlockCount = c.bad;
        EXPECT_EQ(s.surfaceVerdictEN(), c.en);
        if (c.tr) {
            EXPECT_EQ(s.surfaceVerdictTR(), c.tr);
        }
    }
}

// The warning shows the sum of both counts, which has to stop at the largest 64-bit value. Adding
// the 10 plainly would overflow a signed integer, which is undefined behaviour.
TEST(SurfaceScanSummaryDerived, HugeCountsDoNotWrapInTheVerdict) {
    SurfaceScanSummary s;
    s.criticalDelayCount = std::numeric_limits<std::int64_t>::max();
    s.verySlowCount = 10;
    EXPECT_EQ(s.surfaceVerdictEN(),
              "WARNING: 9223372036854775807 high-latency sector(s) detected — early surface degradation.");
}

TEST(SurfaceScanSummaryJson, RoundTripsAndReadsWithoutRecomputing) {
    // The percentiles of 9 are impossible for reads of 1 and 600 ms, so a decoder that recomputed
    // them would fail the final comparison. The two-point curve is too short for zone speeds,
    // hence the absent key.
    auto summary = makeSummary({sampleWithLatency(0, 1), sampleWithLatency(1, 600)}, {10, 20},
                               {.p50 = 9, .p95 = 9, .p99 = 9});
    summary.problematicBlocks = {summary.cellSamples[1]};
    const auto json = host::parseJson(host::encodeJson(summary));
    EXPECT_EQ(json["cellTiers"], host::Json::array({2, 0}));
    EXPECT_EQ(json["mode"], "quickZones");
    EXPECT_FALSE(json.contains("outerZoneAvgMBps"));
    EXPECT_EQ(host::decodeJson<SurfaceScanSummary>(json.dump()), summary);
}

TEST(SurfaceScanSummaryJson, OnlyTheOptionalKeysMayBeMissing) {
    auto json = host::parseJson(host::encodeJson(makeSummary({}, {}, {.outer = 2, .inner = 1})));
    json.erase("etaSeconds");
    json.erase("innerZoneAvgMBps");
    const auto decoded = host::decodeJson<SurfaceScanSummary>(json.dump());
    EXPECT_EQ(decoded.etaSeconds, std::nullopt);
    EXPECT_EQ(decoded.innerZoneAvgMBps, std::nullopt);
    // The outer speed survives without its partner: the rule of keeping both or neither belongs to
    // construction and is not applied when reading.
    EXPECT_EQ(decoded.outerZoneAvgMBps, 2);

    // The list was empty, yet its key is still required. Absence is an error, not another way of
    // writing an empty list.
    json.erase("cellSamples");
    EXPECT_THROW(host::decodeJson<SurfaceScanSummary>(json.dump()), host::JsonDecodeError);
}

}  // namespace
