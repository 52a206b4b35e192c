/*
 * Feeds hand-built profile results to the presentation helpers of the random-seek and cache-cliff
 * cards and compares the wording, colours, scales and point positions they return. No window or
 * event loop is started: the helpers are called directly with plain values. Two builders turn bare
 * latencies or speeds into the lists the helpers take, so a test names just the numbers it is
 * about. The expected values sit on both sides of a limit where there is one, so a moved threshold
 * or another rounding shows up as a failure.
 */
#include <gtest/gtest.h>

#include "DrevonApp/Views/CacheCliffPresentation.hpp"
#include "DrevonApp/Views/RandomSeekPresentation.hpp"
#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

#include <cmath>
#include <limits>

namespace drevon::app::testing {
namespace {

using vyra::VyraLanguage;

// Ids count up from 0 in list order and the points share one block label, so the latencies are
// what tells them apart.
std::vector<SeekScatterPoint> pointsWithLatencies(const std::vector<double>& latencies) {
    std::vector<SeekScatterPoint> points;
    for (const double latency : latencies) {
        SeekScatterPoint point;
        point.id = static_cast<std::int64_t>(points.size());
        point.latencyMs = latency;
        point.blockSizeLabel = "4 KiB";
        points.push_back(point);
    }
    return points;
}

// Latencies 1, 2, …, count in a shuffled order, so the scale has to sort them.
std::vector<double> rising(int count) {
    std::vector<double> latencies;
    // The values run from count down to 1, so rising(3) gives 3, 2, 1 and the largest latency
    // comes first.
    for (int value = count; value >= 1; --value) latencies.push_back(value);
    return latencies;
}

// The expectations fit a rank of 0.96 × count rounded up, with 20% of headroom on top: 24 points
// give rank 24 (23.04 rounded up), 25 give rank 24 and 50 give rank 48. A single slow read is
// therefore left out from 25 points on, while a shorter list still scales to its slowest point.
TEST(RandomSeekPresentationTests, TheScatterTopLeavesOutTheSlowestFourPercent) {
    using RandomSeekPresentation::scatterTopMs;
    EXPECT_DOUBLE_EQ(scatterTopMs({}), 6.0);
    EXPECT_DOUBLE_EQ(scatterTopMs(pointsWithLatencies(rising(24))), 24 * 1.2);
    EXPECT_DOUBLE_EQ(scatterTopMs(pointsWithLatencies(rising(25))), 24 * 1.2);
    EXPECT_DOUBLE_EQ(scatterTopMs(pointsWithLatencies(rising(50))), 48 * 1.2);
    // The slowest read gives 0.8 × 1.2 = 0.96, which is raised to the smallest top of 1.0. An
    // empty list gets 6.0 instead of that minimum.
    EXPECT_DOUBLE_EQ(scatterTopMs(pointsWithLatencies({0.2, 0.5, 0.8})), 1.0);
    EXPECT_EQ(RandomSeekPresentation::scatterAxisLabel(1.0), "Y: 0 – 1.0 ms");
    // A latency that is not a number neither breaks the sort nor becomes the scale.
    EXPECT_DOUBLE_EQ(scatterTopMs(pointsWithLatencies({std::nan(""), 2.0})), 2.4);
}

TEST(RandomSeekPresentationTests, PointsSitInsideTheInsetAndSlowReadsLandOnTheTopLine) {
    // An inset of 6 on every side leaves 200 × 100 to draw in. With a top of 10 ms, a latency of 5
    // lies half-way up, at 106 - 50 = 56, and an offset fraction of 1 lands at x = 6 + 200. A
    // latency of 40 would leave the canvas, so it is held at y = 6.
    const QSizeF canvas(212, 112);
    auto point = pointsWithLatencies({0}).front();
    EXPECT_EQ(RandomSeekPresentation::scatterPosition(point, 10, canvas), QPointF(6, 106));
    point.offsetFraction = 1;
    point.latencyMs = 5;
    EXPECT_EQ(RandomSeekPresentation::scatterPosition(point, 10, canvas), QPointF(206, 56));
    point.latencyMs = 40;
    EXPECT_EQ(RandomSeekPresentation::scatterPosition(point, 10, canvas).y(), 6);
}

TEST(RandomSeekPresentationTests, BlockColoursAndTheVerdictFollowTheirTables) {
    using RandomSeekPresentation::blockColor;
    EXPECT_EQ(blockColor("4 KiB"), SmartVisualStyle::accent());
    EXPECT_EQ(blockColor("64 KiB"), (vyra::VyraColor{0.25, 0.78, 0.96, 1}));
    EXPECT_EQ(blockColor("256 KiB"), SmartVisualStyle::secondaryAccent());
    EXPECT_EQ(blockColor("1 MiB"), (vyra::VyraColor{0.96, 0.62, 0.25, 1}));
    // Labels are matched with their case, so "4 kib" is an unknown size and gets the colour that
    // "1 MiB" has.
    EXPECT_EQ(blockColor("4 kib"), blockColor("1 MiB"));

    RandomSeekProfileResult result;
    EXPECT_EQ(RandomSeekPresentation::verdictLook(result),
              (RandomSeekPresentation::VerdictLook{SmartVisualStyle::accent(), "checkmark.seal.fill"}));
    // One read error is enough to turn the verdict red; the other fields keep their defaults.
    result.readErrors = 1;
    EXPECT_EQ(RandomSeekPresentation::verdictLook(result),
              (RandomSeekPresentation::VerdictLook{StudioColors::alertRed(), "exclamationmark.octagon.fill"}));

    RandomSeekTierSample tier;
    tier.iops = 1834.4;
    tier.avgMs = 0.5449;
    tier.p99Ms = 2.1;
    tier.throughputMBps = 7.49;
    EXPECT_EQ(RandomSeekPresentation::tileTexts(tier),
              (RandomSeekPresentation::TileTexts{"1834 IOPS", "0.54 ms", "P99 2.10 ms · 7 MB/s"}));
    EXPECT_EQ(RandomSeekPresentation::progressFigures(RandomSeekProfileProgress(0.5, "", "", 80, 160, 0.123)),
              "0.12 ms · 80/160");
}

TEST(CacheCliffPresentationTests, TheBadgeFollowsTheStreamSizeAndTheRowNamesTheFreeSpace) {
    using CacheCliffPresentation::speedTier;
    // The limits belong to the faster tier at 512 and to the slower one at 2048.
    EXPECT_EQ(speedTier(256), ScanSpeedTier::fast);
    EXPECT_EQ(speedTier(512), ScanSpeedTier::fast);
    EXPECT_EQ(speedTier(1024), ScanSpeedTier::medium);
    EXPECT_EQ(speedTier(2048), ScanSpeedTier::slow);

    ferrow::DiskVolumeInfo volume;
    volume.name = "Work";
    // The free space is told in decimal units: 1,500,000,000 bytes read 1.50 GB. The read-only
    // mark is expected in the list entry and not in the fixed row.
    volume.freeBytes = 1'500'000'000;
    volume.isReadOnly = true;
    const auto wording = CacheCliffPresentation::volumeWording(VyraLanguage::en);
    EXPECT_EQ(wording.fixedText(volume), "Target Free Space: Work (1.50 GB free)");
    EXPECT_EQ(wording.entryText(volume), "Work (RO)");
}

TEST(CacheCliffPresentationTests, ThrottlingOutranksACliffOnlyASteepCliffTurnsOrangeAndAStoppedRunJudgesNothing) {
    struct Case {
        bool cancelled;
        bool throttling;
        std::optional<double> cliffMB;
        double drop;
        vyra::VyraColor verdict;
        std::string cliffTile;
        vyra::VyraColor cliffTint;
    };
    const auto accent = SmartVisualStyle::accent();
    const auto orange = StudioColors::orange();
    const auto white = vyra::VyraColor::white(1);
    const auto grey = vyra::VyraGlassTokens::textSecondary();
    // The rows pin the order of the rules. Throttling wins even over a 4% drop, a cliff turns
    // orange at 30% but not at 29.4%, and a 45% drop without a cliff offset keeps the accent
    // colour. A cancelled run is grey whatever else was measured, and its tile leaves out both the
    // offset and the word "Steady".
    for (const auto& c : std::vector<Case>{
             {false, true, std::nullopt, 4, StudioColors::alertRed(), "-4% (Steady)", accent},
             {false, false, 640.0, 30, orange, "@640 MiB (-30%)", orange},
             {false, false, 640.0, 29.4, accent, "@640 MiB (-29%)", accent},
             {false, false, std::nullopt, 45, accent, "-45% (Steady)", accent},
             // Stopped while the curve was falling: the partial drop without a cliff, steadiness or throttling.
             {true, true, 112.0, 87, grey, "-87%", white},
             {true, false, std::nullopt, 3, grey, "-3%", white},
         }) {
        SustainedCacheProfileResult result;
        // Twelve samples keep the run out of the "Too short" wording that four samples get in the
        // next test.
        for (int k = 1; k <= 12; ++k) result.samples.emplace_back(16.0 * k, 1000, std::nullopt);
        result.wasCancelled = c.cancelled;
        result.throttlingDetected = c.throttling;
        if (c.throttling) result.tempPeakCelsius = 71;
        result.cacheCliffOffsetMB = c.cliffMB;
        result.dropPercent = c.drop;
        EXPECT_EQ(CacheCliffPresentation::verdictLook(result).color, c.verdict) << c.cliffTile;
        const auto tiles = CacheCliffPresentation::tiles(result, VyraLanguage::en);
        ASSERT_EQ(tiles.size(), 4u);
        EXPECT_EQ(tiles[2].value, c.cliffTile);
        EXPECT_EQ(tiles[2].tint, c.cliffTint) << c.cliffTile;
        // The value stays a dash even in the rows that set a peak of 71 °C; throttling shows in
        // the tint, and only for a run that was not cancelled.
        EXPECT_EQ(tiles[3].value, "—");
        EXPECT_EQ(tiles[3].tint, c.throttling && !c.cancelled ? StudioColors::red() : white) << c.cliffTile;
    }
}

// The card tells what the verdict tells: a run too short to tell judges nothing, and first writes slower than the
// tail are no burst and no drop.
TEST(CacheCliffPresentationTests, ARunTooShortToTellAndOneWithoutABurstClaimNoFigureTheyDidNotShow) {
    const auto grey = vyra::VyraGlassTokens::textSecondary();
    const auto white = vyra::VyraColor::white(1);
    SustainedCacheProfileResult shortRun;
    // Three samples at 1800 and a last one at 600 are a fall of 1200 / 1800, or 67% when rounded.
    // With throttling also flagged, this run would be red if its length did not come first.
    for (int k = 1; k <= 4; ++k) shortRun.samples.emplace_back(16.0 * k, k < 4 ? 1800 : 600, std::nullopt);
    shortRun.peakBurstMBps = 1800;
    shortRun.sustainedTailMBps = 600;
    shortRun.dropPercent = 67;
    shortRun.throttlingDetected = true;
    shortRun.tempPeakCelsius = 71;
    EXPECT_EQ(CacheCliffPresentation::verdictLook(shortRun),
              (CacheCliffPresentation::VerdictLook{grey, "exclamationmark.triangle.fill"}));
    auto tiles = CacheCliffPresentation::tiles(shortRun, VyraLanguage::en);
    EXPECT_EQ(tiles[2].value, "-67% (Too short)");
    EXPECT_EQ(tiles[2].tint, white);
    EXPECT_EQ(tiles[3].tint, white);

    SustainedCacheProfileResult sped;
    // The first two writes run at 1300 and the rest at 1454, so the "burst" lies below the tail.
    // The first tile then tells the early speed as a plain figure, and the verdict must not speak
    // of a peak.
    for (int k = 1; k <= 12; ++k) sped.samples.emplace_back(16.0 * k, k < 3 ? 1300 : 1454, std::nullopt);
    sped.peakBurstMBps = 1300;
    sped.sustainedTailMBps = 1454;
    EXPECT_EQ(CacheCliffPresentation::verdictLook(sped).color, SmartVisualStyle::accent());
    tiles = CacheCliffPresentation::tiles(sped, VyraLanguage::tr);
    EXPECT_EQ(tiles[0].value, "Yok (ilk 1300 MB/s)");
    EXPECT_EQ(tiles[1].value, "1454 MB/s");
    EXPECT_EQ(tiles[2].value, "Yok (Dengeli)");
    EXPECT_EQ(CacheCliffPresentation::verdict(sped, VyraLanguage::en).find("Peak"), std::string::npos);
}

TEST(CacheCliffPresentationTests, TheProgressShowsTheTemperatureOnlyWhenKnown) {
    // The speed of 1234.5 is shown as 1234; rounding halves up would give 1235.
    SustainedCacheProfileProgress progress(0.4, 200, 512, 1234.5, std::nullopt, "", "");
    EXPECT_EQ(CacheCliffPresentation::progressFigures(progress), "1234 MB/s");
    progress.currentTempCelsius = 47;
    EXPECT_EQ(CacheCliffPresentation::progressFigures(progress), "1234 MB/s · 47°C");
}

// The offset is worked out before the sample is added, so the first one ends at 16 MiB and
// samples({40, 30}) reaches 32 MiB.
std::vector<SustainedWriteSample> samples(const std::vector<double>& speeds) {
    std::vector<SustainedWriteSample> list;
    for (const double speed : speeds)
        list.emplace_back(16.0 * static_cast<double>(list.size() + 1), speed, std::nullopt);
    return list;
}

// The top is the peak speed times 1.12 and at least 50: a peak of 40 gives 44.8 and is raised to
// 50, a peak of 1000 gives 1120. An empty list gets 112, the same top as a peak of 100. The range
// text names the measured peak of 40, not the raised top.
TEST(CacheCliffPresentationTests, TheCurveSpreadsSamplesByIndexUnderATopWithHeadroomAndAFloor) {
    using CacheCliffPresentation::curveTopMBps;
    EXPECT_DOUBLE_EQ(curveTopMBps({}), 112);
    EXPECT_DOUBLE_EQ(curveTopMBps(samples({40})), 50);
    EXPECT_DOUBLE_EQ(curveTopMBps(samples({1000, 400})), 1120);
    EXPECT_EQ(CacheCliffPresentation::curveRange(samples({40, 30}), VyraLanguage::en), "0 – 32 MiB · Peak 40 MB/s");
    EXPECT_EQ(CacheCliffPresentation::curveRange(samples({40, 30}), VyraLanguage::tr), "0 – 32 MiB · Tepe 40 MB/s");

    // Points spread over the width by index, so the second of three sits at 150. Heights are
    // measured from the bottom edge: 1000 under a top of 1120 lies at 105 - 93.75 = 11.25, a speed
    // of 0 at 105, and 500 at 105 - 46.875 = 58.125.
    const QSizeF canvas(300, 105);
    const auto two = CacheCliffPresentation::curvePoints(samples({1000, 1000}), canvas);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], QPointF(0, 105 - 105 / 1.12));
    EXPECT_EQ(two[1], QPointF(300, 105 - 105 / 1.12));
    const auto three = CacheCliffPresentation::curvePoints(samples({1000, 0, 500}), canvas);
    EXPECT_DOUBLE_EQ(three[1].x(), 150);
    EXPECT_DOUBLE_EQ(three[1].y(), 105);
    EXPECT_DOUBLE_EQ(three[2].y(), 105 - 105 * 500 / 1120.0);
    // A speed that is not finite takes no part in the scale.
    const auto broken = samples({std::numeric_limits<double>::infinity(), 100});
    EXPECT_DOUBLE_EQ(curveTopMBps(broken), 112);
}

}  // namespace
}  // namespace drevon::app::testing
