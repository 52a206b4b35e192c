// The surface tab's rules without widgets: mode texts, range steppers, the latency map's geometry and clicks,
// the remaining time, block places, the header lines, the histogram, the throughput curve, the comparison with
// the previous scan and the sector log.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/SurfaceChartPresentation.hpp"
#include "DrevonApp/Views/SurfaceControlsPresentation.hpp"
#include "DrevonApp/Views/SurfaceHeatMapGeometry.hpp"
#include "DrevonApp/Views/SurfaceResultPresentation.hpp"
#include "DrevonApp/Views/SurfaceSectorLogPresentation.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {
namespace {

using vyra::VyraLanguage;

// The table holds the English texts, and German stands for a language without its own: it must
// give the same title for each mode. Turkish alone differs.
TEST(SurfaceTabPresentation, ModeTitlesFollowTurkishAndFallBackToEnglish) {
    const std::vector<std::pair<SurfaceScanMode, std::string>> english = {
        {SurfaceScanMode::volumeFiles, "Very Fast · File Surface (256 Samples · Zero-Root)"},
        {SurfaceScanMode::quickZones, "Fast · Raw Zones (256 Zones)"},
        {SurfaceScanMode::randomSeek, "Fast · Random Seek & Access Time"},
        {SurfaceScanMode::butterflySeek, "Medium · Butterfly Seek Stress (0%↔100%)"},
        {SurfaceScanMode::deepVolumeFiles, "Slow · Deep File Scan (All Files Byte-by-Byte)"},
        {SurfaceScanMode::fullLinear, "Ultra Slow · Full Raw Sector Scan (0→100%)"},
        {SurfaceScanMode::reverseLinear, "Ultra Slow · Reverse Raw Sector Scan (100%→0%)"}};
    for (const auto& [mode, title] : english) {
        EXPECT_EQ(surfaceModeTitle(mode, VyraLanguage::en), title);
        EXPECT_EQ(surfaceModeTitle(mode, VyraLanguage::de), title);
    }
    EXPECT_EQ(surfaceModeTitle(SurfaceScanMode::reverseLinear, VyraLanguage::tr),
              "Ultra Yavaş · Sondan Başa Ham Sektör (100%→0%)");
    EXPECT_EQ(surfaceModeDuration(SurfaceScanMode::deepVolumeFiles, VyraLanguage::de),
              "Takes minutes (every local file)");
    EXPECT_EQ(surfaceModeSubtitle(SurfaceScanMode::quickZones, VyraLanguage::tr),
              "Disk başından sonuna 256 eşit ham bölgeyi salt-okunur örnekler");
}

TEST(SurfaceTabPresentation, RangeLabelsAndStepperBoundsKeepTheStartBelowTheEnd) {
    EXPECT_EQ(surfaceRangeLabel(0, 100, VyraLanguage::en), "LBA Range: 0% → 100%");
    EXPECT_EQ(surfaceRangeLabel(0, 100, VyraLanguage::tr), "LBA Tarama Aralığı: %0 → %100");
    EXPECT_EQ(surfaceRangeStartLabel(25, VyraLanguage::en), "Start 25%");
    // The percentage is cut, not rounded: 25.9 reads as 25.
    EXPECT_EQ(surfaceRangeStartLabel(25.9, VyraLanguage::tr), "Başlangıç %25");
    EXPECT_EQ(surfaceRangeEndLabel(100, VyraLanguage::tr), "Bitiş %100");

    // The start may go up to five points below the end, and the end down to five points above the
    // start. Both limits are held within 0 and 100: an end of 2 would allow a start of -3, which
    // becomes 0, and a start of 98 would need an end of 103, which becomes 100.
    EXPECT_EQ(surfaceRangeStartBounds(100), (SurfaceStepperBounds{0, 95}));
    EXPECT_EQ(surfaceRangeStartBounds(5), (SurfaceStepperBounds{0, 0}));
    EXPECT_EQ(surfaceRangeStartBounds(2), (SurfaceStepperBounds{0, 0}));
    EXPECT_EQ(surfaceRangeEndBounds(0), (SurfaceStepperBounds{5, 100}));
    EXPECT_EQ(surfaceRangeEndBounds(95), (SurfaceStepperBounds{100, 100}));
    EXPECT_EQ(surfaceRangeEndBounds(98), (SurfaceStepperBounds{100, 100}));
}

TEST(SurfaceTabPresentation, PlaceholderNamesTheSelectedDriveOrAsksForOne) {
    DriveDiagnosticReport drive;
    drive.id = "disk4";
    drive.physicalDisk.mediaName = "Backup SSD";
    EXPECT_EQ(surfaceTargetPlaceholder(&drive, "/dev/sdb (disk4)", VyraLanguage::tr),
              drive.displayName() + " · /dev/sdb (disk4)");
    EXPECT_EQ(surfaceTargetPlaceholder(nullptr, {}, VyraLanguage::en), "Select a drive or browse…");
    EXPECT_EQ(surfaceTargetPlaceholder(nullptr, {}, VyraLanguage::tr), "Disk seçin veya göz atın…");
}

TEST(SurfaceHeatMapGeometry, LaysOutCellsInThirtyTwoColumns) {
    // The 31 gaps of 3 between 32 columns take 93 of the 700, leaving 607 for the cells. 256 cells
    // fill 8 rows, whose 7 gaps take 21 of the 184, so each is 163 / 8 = 20.375 high.
    const auto full = SurfaceHeatMapGeometry::make(700, 184, 256);
    EXPECT_NEAR(full.cellWidth, 607.0 / 32, 1e-9);
    EXPECT_EQ(full.rows, 8);
    EXPECT_DOUBLE_EQ(full.cellHeight, 20.375);
    // Index 33 is row 1, column 1, so its corner lies one cell and one gap from the origin both
    // ways.
    EXPECT_EQ(full.cellRect(33), QRectF(full.cellWidth + 3, 20.375 + 3, full.cellWidth, 20.375));

    // 200 less 93 for gaps would leave about 3.3 a cell. The width stops at 4 instead, so the grid
    // is then wider than the space it was given.
    const auto narrow = SurfaceHeatMapGeometry::make(200, 184, 256);
    EXPECT_DOUBLE_EQ(narrow.cellWidth, 4);
    // No cells still count as one row, so the height is never divided by zero rows.
    const auto empty = SurfaceHeatMapGeometry::make(700, 184, 0);
    EXPECT_EQ(empty.rows, 1);
    EXPECT_DOUBLE_EQ(SurfaceHeatMapGeometry::make(700, 184, 1).cellHeight, 184);
    // 2048 cells make 64 rows, whose gaps alone take 189 of the 10 available. The height would be
    // negative without its lower limit of 4.
    EXPECT_DOUBLE_EQ(SurfaceHeatMapGeometry::make(700, 10, 2048).cellHeight, 4);
}

TEST(SurfaceHeatMapGeometry, ClicksFallOnTheCellBeforeAGapAndIgnoreCellsWithoutSamples) {
    // 33 cells put a single cell, 32, in the second row, which makes the rest of that row empty
    // places to click on.
    const auto map = SurfaceHeatMapGeometry::make(700, 184, 33);
    ASSERT_EQ(map.rows, 2);
    // The pitch is a cell plus the gap after it. Dividing a click by the pitch is what gives the
    // gap to the cell before it.
    const double pitchX = map.cellWidth + 3;
    const double pitchY = map.cellHeight + 3;
    struct Case {
        double x, y;
        std::int64_t samples;
        std::optional<std::int64_t> cell;
    };
    // A click outside the grid is first moved to the nearest column and row, so (5000, 1) becomes
    // column 31 of row 0 and (1, 5000) becomes column 0 of row 1, cell 32. Only then is the index
    // checked against the cell count and the number of samples: with 32 samples the last one is
    // cell 31, so cell 32 gives nothing.
    const std::vector<Case> cases = {
        {1, 1, 33, 0},
        {pitchX - 1, 1, 33, 0},                          // the gap after cell 0
        {pitchX * 5 + 1, pitchY + 1, 33, std::nullopt},  // cell 37 of 33
        {1, pitchY + 1, 33, 32},
        {1, pitchY + 1, 32, std::nullopt},  // not sampled yet
        {5000, 1, 33, 31},                  // past the last column
        {1, 5000, 33, 32},                  // below the last row
        {-20, -20, 33, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map.cellAt(c.x, c.y, 33, c.samples), c.cell) << c.x << "," << c.y;
    }
    // Moving the click to the nearest cell must not invent cell 0 in an empty map.
    EXPECT_EQ(SurfaceHeatMapGeometry::make(700, 184, 0).cellAt(1, 1, 0, 0), std::nullopt);
}

TEST(SurfaceTabPresentation, RemainingTimeRoundsHalvesUpAndShowsADashForNoNumber) {
    struct Case {
        double seconds;
        std::string english;
        std::string turkish;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // Rounding comes before the split into units, so 59.5 becomes 60 and reads "1m 0s", not "60s".
    // From an hour up the seconds are dropped: 3725 is 1 h 2 min 5 s and reads "1h 2m". In the
    // Turkish column "s" marks hours and "sn" seconds. 9.3e18 is finite but just above the largest
    // signed 64-bit integer, about 9.22e18, so it gets the dash as well.
    for (const auto& c : std::vector<Case>{{0.4, "0s", "0sn"},
                                           {0.5, "1s", "1sn"},
                                           {42, "42s", "42sn"},
                                           {59.4, "59s", "59sn"},
                                           {59.5, "1m 0s", "1dk 0sn"},
                                           {125, "2m 5s", "2dk 5sn"},
                                           {3599, "59m 59s", "59dk 59sn"},
                                           {3600, "1h 0m", "1s 0dk"},
                                           {3725, "1h 2m", "1s 2dk"},
                                           {360000, "100h 0m", "100s 0dk"},
                                           {std::nan(""), "—", "—"},
                                           {infinity, "—", "—"},
                                           {1e30, "—", "—"},
                                           {9.3e18, "—", "—"}}) {
        EXPECT_EQ(formatETA(c.seconds, VyraLanguage::en), c.english) << c.seconds;
        EXPECT_EQ(formatETA(c.seconds, VyraLanguage::tr), c.turkish) << c.seconds;
    }
    EXPECT_EQ(formatETA(125, VyraLanguage::de), "2m 5s");  // English units outside Turkish
}

TEST(SurfaceTabPresentation, BlocksAreNamedBySectorAndOffset) {
    // A cell starting at LBA 82432 whose reads failed from LBA 82638 on names the failed range.
    SurfaceBlockSample failed;
    failed.byteOffset = 82432 * 512;
    failed.byteLength = 4 * 1024 * 1024;
    failed.tier = SurfaceLatencyTier::badBlock;
    failed.readRange = SurfaceByteRange{82432 * 512, 4 * 1024 * 1024};
    // Both ranges lie inside the cell, which covers 8192 sectors from 82432 to 90623. The first is
    // 7 sectors long, and its offset 82638 * 512 = 42310656 is 0x2859C00. These ranges take
    // precedence over the cell's own offset and read range.
    failed.unreadableRanges = std::vector<SurfaceByteRange>{{82638 * 512, 3584}, {90000 * 512, 512}};
    failed.problemRange = failed.unreadableRanges->front();
    // Every failed range of the cell, not only its first.
    EXPECT_EQ(surfaceBlockLocation(failed), "LBA 82638 · Offset 0x2859C00 · 3584 B\nLBA 90000 · Offset 0x2BF2000 · 512 B");
    EXPECT_EQ(surfaceSectorLogLocation(failed), surfaceBlockLocation(failed));
    // A sample saved before scans kept their ranges names its own offset and length.
    SurfaceBlockSample saved;
    // Not a multiple of 512 on purpose: the sector is rounded down, 1023 / 512 = 1, while the
    // offset is printed exactly as 0x3FF.
    saved.byteOffset = 1023;
    saved.byteLength = 100;
    EXPECT_EQ(surfaceBlockLocation(saved), "LBA 1 · Offset 0x3FF · 100 B");
    SurfaceBlockSample sample;
    EXPECT_EQ(surfaceInspectorFigures(sample), "0.00 ms · 0.0 MB/s");
    // A sample with a file path is named by that path in the sector log, in place of its LBA and
    // offset.
    sample.filePath = "/Users/me/a.mov";
    EXPECT_EQ(surfaceSectorLogLocation(sample), "/Users/me/a.mov");
    EXPECT_EQ(surfaceTierLabel(SurfaceLatencyTier::badBlock, VyraLanguage::tr), "Bozuk Sektör");
    EXPECT_EQ(surfaceTierLabel(SurfaceLatencyTier::badBlock, VyraLanguage::de), "Bad Block");
}

// Sets the two zone averages alone and leaves the rest of the summary at its defaults.
SurfaceScanSummary zones(double outer, double inner) {
    SurfaceScanSummary summary;
    summary.outerZoneAvgMBps = outer;
    summary.innerZoneAvgMBps = inner;
    return summary;
}

TEST(SurfaceTabPresentation, ZoneSpeedLineSignsTheChangeAndWarnsAboveSixtyPercent) {
    // The change is measured against the outer zone: (110 - 100) / 100 gives +10%.
    const auto faster = surfaceZoneSpeedLine(zones(100, 110), VyraLanguage::en);
    ASSERT_TRUE(faster);
    EXPECT_EQ(faster->text, "Outer→Inner Speed: 100 → 110 MB/s (+10%)");
    EXPECT_FALSE(faster->isSteepDrop);
    // The limit itself is not steep: 100 to 39 is a drop of 61% and warns, 100 to 40 is exactly
    // 60% and does not.
    EXPECT_TRUE(surfaceZoneSpeedLine(zones(100, 39), VyraLanguage::en)->isSteepDrop);
    const auto sixty = surfaceZoneSpeedLine(zones(100, 40), VyraLanguage::tr);
    EXPECT_EQ(sixty->text, "Dış→İç Bölge Hızı: 100 → 40 MB/s (-60%)");
    EXPECT_FALSE(sixty->isSteepDrop);
    // Speeds this low give no line at all, where a percentage would have read -50%. Zones that
    // were never measured give none either.
    EXPECT_FALSE(surfaceZoneSpeedLine(zones(1, 0.5), VyraLanguage::en));
    EXPECT_FALSE(surfaceZoneSpeedLine(SurfaceScanSummary{}, VyraLanguage::en));
}

TEST(SurfaceTabPresentation, ReadLineShowsTheTotalOnlyForAnUnfinishedDeepScan) {
    SurfaceScanSummary summary;
    // Nothing read yet means no line, not a line with zero bytes.
    EXPECT_FALSE(surfaceReadLine(summary, VyraLanguage::en));
    summary.mode = SurfaceScanMode::fullLinear;
    // Sizes are shown in decimal units, so 4'000'000'000 bytes are 4.00 GB. The total disappears
    // once the scanned bytes reach it.
    summary.totalBytes = 4'000'000'000;
    summary.scannedBytes = 1'200'000'000;
    EXPECT_EQ(surfaceReadLine(summary, VyraLanguage::en), "Read: 1.20 GB  / 4.00 GB");
    summary.scannedBytes = summary.totalBytes;
    EXPECT_EQ(surfaceReadLine(summary, VyraLanguage::en), "Read: 4.00 GB");
    // This mode shows the number of files instead of a total, even though fewer bytes than
    // totalBytes are read.
    summary.mode = SurfaceScanMode::volumeFiles;
    summary.scannedBytes = 1'200'000'000;
    summary.scannedFilesCount = 12;
    EXPECT_EQ(surfaceReadLine(summary, VyraLanguage::tr), "Okunan: 1.20 GB  · 12 dosya");
    // The count is held at the largest signed 64-bit value, 2^63 - 1 bytes or 9223372.04 TB.
    // Without that limit the full unsigned value would read as about twice as much or turn
    // negative.
    summary.scannedBytes = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(surfaceReadLine(summary, VyraLanguage::en), "Read: 9223372.04 TB  · 12 files");
    // Only English has a singular to get right; the Turkish noun stays the same after any number.
    summary.scannedFilesCount = 1;
    EXPECT_EQ(surfaceReadLine(summary, VyraLanguage::en), "Read: 9223372.04 TB  · 1 file");
    EXPECT_EQ(surfaceReadLine(summary, VyraLanguage::tr), "Okunan: 9223372.04 TB  · 1 dosya");

    summary.etaSeconds = 125;
    EXPECT_EQ(surfaceETAText(summary, true, VyraLanguage::en), "· ETA 2m 5s");
    EXPECT_EQ(surfaceETAText(summary, true, VyraLanguage::tr), "· ETA 2dk 5sn");
    EXPECT_FALSE(surfaceETAText(summary, false, VyraLanguage::en));
    // formatETA would round 0.9 up to "1s", so the text is left out before it gets that far.
    summary.etaSeconds = 0.9;
    EXPECT_FALSE(surfaceETAText(summary, true, VyraLanguage::en));
}

TEST(SurfaceTabPresentation, StatusLineShowsTheStageUntilTheFirstCellThenTheVerdict) {
    SurfaceScanSummary summary;
    summary.totalCells = 256;
    // The state holds whether a scan runs, whether it is paused and the stage text. With no cell
    // completed the stage text is shown as it is, and an empty one is replaced by a general
    // starting text.
    EXPECT_EQ(surfaceStatusLine(summary, {true, false, "Opening /dev/rdisk4…"}, VyraLanguage::en),
              "Opening /dev/rdisk4…");
    EXPECT_EQ(surfaceStatusLine(summary, {true, false, ""}, VyraLanguage::tr), "Tarama başlatılıyor…");
    EXPECT_TRUE(isPreparingSurfaceScan(summary, true));
    // One completed cell ends the preparing phase: from here the stage text "Opening" is ignored
    // and the summary's own verdict is shown, in English for German.
    summary.completedCells = 1;
    summary.badBlockCount = 1;
    EXPECT_EQ(surfaceStatusLine(summary, {true, false, "Opening"}, VyraLanguage::de), summary.surfaceVerdictEN());
    EXPECT_EQ(surfaceStatusLine(summary, {false, false, ""}, VyraLanguage::tr), summary.surfaceVerdictTR());
    EXPECT_EQ(surfaceAlarmColor(summary), surfaceRed());
    EXPECT_FALSE(isPreparingSurfaceScan(summary, true));
    // 1 / 256 is 0.39%, shown with one decimal.
    EXPECT_EQ(surfaceProgressFigures(summary, VyraLanguage::en), "0.4% (1/256)");

    // No badge without a running scan. Paused takes precedence over scanning when both flags are
    // set.
    EXPECT_FALSE(surfaceStateBadge({false, false, ""}, VyraLanguage::en));
    EXPECT_EQ(surfaceStateBadge({true, true, ""}, VyraLanguage::tr)->text, "DURAKLATILDI");
    EXPECT_EQ(surfaceStateBadge({true, false, ""}, VyraLanguage::en)->text, "SCANNING");
}

// A deep read of a volume that reported no used space ends long before its grid does: it is done, with data in
// the cells it reached, and the curve it had no time to draw is said to be missing, not shown empty.
TEST(SurfaceTabPresentation, AFinishedScanWhoseDataEndedEarlySaysSoInsteadOfAFullGrid) {
    SurfaceScanSummary summary;
    summary.mode = SurfaceScanMode::deepVolumeFiles;
    summary.totalCells = 256;
    // 41 / 256 is 16.0%, the figure shown for as long as the scan is not marked as completed.
    summary.completedCells = 41;
    summary.throughputCurveMBps = {180};
    EXPECT_EQ(surfaceProgressFigures(summary, VyraLanguage::en), "16.0% (41/256)") << "still reading";
    EXPECT_EQ(surfaceThroughputNote(summary, VyraLanguage::en), std::nullopt) << "still reading";
    // Nothing but this flag changes, yet the percentage gives way to the count of cells with data,
    // and the single throughput value is now reported as too little for a curve.
    summary.isCompleted = true;
    EXPECT_EQ(surfaceProgressFigures(summary, VyraLanguage::en), "Done · data in 41 of 256 cells");
    EXPECT_EQ(surfaceProgressFigures(summary, VyraLanguage::tr), "Bitti · 256 hücrenin 41 tanesinde veri");
    EXPECT_EQ(surfaceThroughputNote(summary, VyraLanguage::en),
              "The read was too short for a speed curve; its average is above.");
    // Two values are enough for a line, so the note goes away.
    summary.throughputCurveMBps = {180, 175};
    EXPECT_EQ(surfaceThroughputNote(summary, VyraLanguage::en), std::nullopt) << "a curve is drawn";
    // A finished scan that filled its grid keeps the ordinary percentage form.
    summary.completedCells = 256;
    EXPECT_EQ(surfaceProgressFigures(summary, VyraLanguage::en), "100.0% (256/256)");
}

TEST(SurfaceTabPresentation, HistogramSegmentsShareTheWidthAndStayVisible) {
    SurfaceScanSummary summary;
    summary.badBlockCount = 1;
    // With a count of 0 completed cells the share is worked out as if there were 1, which avoids a
    // division by zero. Both give 1 / 1 * 300, less 2, so 298.
    for (const std::int64_t completed : {0, 1}) {
        const auto segments = surfaceHistogramSegments(surfaceTierCounts(summary), completed, 300);
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_DOUBLE_EQ(segments[0].width, 298);
    }
    summary.excellentCount = 4999;
    const auto segments = surfaceHistogramSegments(surfaceTierCounts(summary), 5000, 300);
    // Tiers with a count of zero get no segment, so only the excellent and the bad one remain.
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].tier, SurfaceLatencyTier::excellent);
    EXPECT_NEAR(segments[0].width, 4999.0 / 5000 * 300 - 2, 1e-9);
    // One block in 5000 would be 0.06 wide, and less than nothing after taking off 2. The minimum
    // of 4 keeps a single bad block in sight.
    EXPECT_DOUBLE_EQ(segments[1].width, 4);
    EXPECT_TRUE(surfaceHistogramSegments(surfaceTierCounts(SurfaceScanSummary{}), 10, 300).empty());

    // A badge is tinted when its tier is a problem and has blocks: zero bad blocks stay plain, and
    // so do 500 excellent ones.
    EXPECT_TRUE(isSurfaceBadgeCountTinted(SurfaceLatencyTier::badBlock, 1));
    EXPECT_FALSE(isSurfaceBadgeCountTinted(SurfaceLatencyTier::badBlock, 0));
    EXPECT_FALSE(isSurfaceBadgeCountTinted(SurfaceLatencyTier::excellent, 500));
}

TEST(SurfaceTabPresentation, ThroughputCurveSpansTheCanvasAgainstAtLeastTenMBps) {
    SurfaceScanSummary summary;
    EXPECT_EQ(surfaceThroughputHeader(summary, VyraLanguage::en), "Peak 0 MB/s · Avg 0 MB/s");
    EXPECT_TRUE(surfaceThroughputPoints({}, QSizeF(200, 110)).empty());
    // A single value has no second point to draw a line to, and spreading the width over count - 1
    // steps would divide by zero.
    EXPECT_TRUE(surfaceThroughputPoints({50}, QSizeF(200, 110)).empty());
    // The scale never ends below 10 MB/s, so a steady 5 lies at half of the height, 55 of 110,
    // instead of looking like a peak. The points run from x 0 to the full width.
    const auto flat = surfaceThroughputPoints({5, 5, 5}, QSizeF(200, 110));
    ASSERT_EQ(flat.size(), 3u);
    EXPECT_EQ(flat.front(), QPointF(0, 55));
    EXPECT_EQ(flat.back(), QPointF(200, 55));
    const auto peaked = surfaceThroughputPoints({100, 50}, QSizeF(100, 112));
    // Above that minimum the scale leaves room over the peak: 100 MB/s on a canvas 112 high lies
    // 12 below the top, which is a scale ending at 112.
    EXPECT_NEAR(peaked[0].y(), 12, 1e-9);
    summary.throughputCurveMBps = {480, 512.4};
    // The header takes its peak from the curve but its average from this field; the two curve
    // values alone would average 496.2.
    summary.avgThroughputMBps = 496;
    EXPECT_EQ(surfaceThroughputHeader(summary, VyraLanguage::en), "Peak 512 MB/s · Avg 496 MB/s");
    EXPECT_EQ(surfaceThroughputHeader(summary, VyraLanguage::tr), "Tepe 512 MB/s · Ort. 496 MB/s");
}

// The last two arguments are changes, added to fixed previous values of 10 ms and 200 MB/s, so a
// test can state just the difference it is about.
SurfaceScanDiff diffOf(std::int64_t bad, std::int64_t slow, double p99Rise, double speedChange) {
    SurfaceScanDiff diff;
    diff.badBlockDelta = bad;
    diff.slowBlockDelta = slow;
    diff.previousP99Ms = 10;
    diff.currentP99Ms = 10 + p99Rise;
    diff.previousThroughputMBps = 200;
    diff.currentThroughputMBps = 200 + speedChange;
    return diff;
}

TEST(SurfaceTabPresentation, ComparisonWorsensOnNewBadOrSlowBlocksOrAFortyMillisecondRise) {
    // Each value sits just inside its limit: two more slow blocks, a P99 rise of 39.9 ms and a
    // loss of exactly 40 MB/s still count as stable.
    const auto stable = surfaceComparison(diffOf(0, 2, 39.9, -40), "1/2/26, 10:00", VyraLanguage::en);
    EXPECT_FALSE(stable.isWorsening);
    EXPECT_EQ(stable.color, SmartVisualStyle::accent());
    EXPECT_EQ(stable.verdict, "STABLE");
    EXPECT_EQ(stable.title, "Comparison vs Previous Scan (1/2/26, 10:00)");
    EXPECT_EQ(stable.figures[0].text, "Bad Δ: +0");
    EXPECT_EQ(stable.figures[1].text, "Slow Δ: +2");
    // A figure has its own colour rule: two more slow blocks turn it orange although the verdict
    // stays stable.
    EXPECT_EQ(stable.figures[1].color, surfaceOrange());
    EXPECT_EQ(stable.figures[2].text, "P99: 10.0 → 49.9 ms");
    EXPECT_EQ(stable.figures[3].text, "Speed: -40 MB/s");
    EXPECT_EQ(stable.figures[3].color, vyra::VyraGlassTokens::textSecondary());

    // Each comparison has one cause alone, set at the smallest value tested that tips the verdict:
    // 3 slow blocks, 40 ms or 1 bad block.
    for (const auto& diff : {diffOf(0, 3, 0, 0), diffOf(0, 0, 40, 0), diffOf(1, 0, 0, 0)}) {
        const auto worse = surfaceComparison(diff, "", VyraLanguage::tr);
        EXPECT_TRUE(worse.isWorsening);
        EXPECT_EQ(worse.color, surfaceRed());
        EXPECT_EQ(worse.verdict, "BOZULMA ARTIŞI");
    }
    // Fewer bad blocks keep the accent colour. The speed figure turns orange only beyond a loss of
    // 40 MB/s, which 40.5 just passes.
    const auto fewer = surfaceComparison(diffOf(-1, 0, 0, -40.5), "", VyraLanguage::en);
    EXPECT_EQ(fewer.figures[0].text, "Bad Δ: -1");
    EXPECT_EQ(fewer.figures[0].color, SmartVisualStyle::accent());
    EXPECT_EQ(fewer.figures[3].color, surfaceOrange());
}

// The blocks get indexes 0, 3, 6 and so on, so a row's position cannot be mistaken for its block
// index. badBlocks sets only the counter: the listed blocks are all very slow, and the two numbers
// need not agree.
SurfaceScanSummary withProblems(std::int64_t count, std::int64_t badBlocks) {
    SurfaceScanSummary summary;
    for (std::int64_t index = 0; index < count; ++index) {
        SurfaceBlockSample sample;
        sample.index = index * 3;
        sample.tier = SurfaceLatencyTier::verySlow;
        summary.problematicBlocks.push_back(sample);
    }
    summary.badBlockCount = badBlocks;
    return summary;
}

TEST(SurfaceSectorLogPresentation, CountsEveryBlockButListsTheFirstSixty) {
    const auto summary = withProblems(75, 0);
    const auto header = surfaceSectorLogHeader(summary, {}, VyraLanguage::en);
    EXPECT_EQ(header.title, "Slow & Bad Sector Log (75)");
    EXPECT_EQ(header.color, surfaceOrange());
    const auto rows = surfaceSectorLogRows(summary);
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows.front().index, 0);
    // The sixtieth row is the block with index 177, which shows that the list keeps its order and
    // is cut at the end.
    EXPECT_EQ(rows.back().index, 59 * 3);

    const auto none = surfaceSectorLogHeader(SurfaceScanSummary{}, {}, VyraLanguage::tr);
    EXPECT_EQ(none.title, "Yavaş ve Bozuk Sektör Kayıtları (0)");
    EXPECT_EQ(none.color, SmartVisualStyle::accent());
    EXPECT_FALSE(none.showsReVerify);
}

TEST(SurfaceSectorLogPresentation, ButtonsFollowFilesBadBlocksAndRunningWork) {
    // The state holds the number of affected files, whether a re-verify runs and whether a scan
    // runs, in that order.
    struct Case {
        SurfaceScanSummary summary;
        SurfaceSectorLogState state;
        bool files, reVerify, reVerifyEnabled, clone;
    };
    // File buttons need both listed blocks and affected files, re-verify needs listed blocks, and
    // clone depends on the bad block counter alone. The last case has a counter but no listed
    // blocks, so only clone is shown. reVerifyEnabled looks at running work only and is true there
    // even with its button hidden.
    const std::vector<Case> cases = {
        {withProblems(3, 0), {0, false, false}, false, true, true, false},  // a raw scan
        {withProblems(3, 1), {2, false, false}, true, true, true, true},
        {withProblems(3, 1), {2, false, true}, true, true, false, true},  // while scanning
        {withProblems(3, 1), {2, true, false}, true, true, false, true},  // while re-verifying
        {withProblems(0, 1), {2, false, false}, false, false, true, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto header = surfaceSectorLogHeader(cases[i].summary, cases[i].state, VyraLanguage::en);
        EXPECT_EQ(header.showsFileButtons, cases[i].files) << i;
        EXPECT_EQ(header.showsReVerify, cases[i].reVerify) << i;
        EXPECT_EQ(header.reVerifyEnabled, cases[i].reVerifyEnabled) << i;
        EXPECT_EQ(header.showsClone, cases[i].clone) << i;
    }
}

TEST(SurfaceSectorLogPresentation, ReVerifyVerdictSeparatesPermanentFromTransient) {
    // No results give no verdict, as opposed to a verdict of zero faults.
    EXPECT_FALSE(surfaceReVerifyVerdict({}, VyraLanguage::en));
    std::vector<BlockReVerifyResult> results(4);
    // One of four results is confirmed and the other three, left at their defaults, count as
    // transient. A single confirmed fault is enough for the red verdict.
    results[2].isConfirmedPermanentFault = true;
    const auto fault = surfaceReVerifyVerdict(results, VyraLanguage::en);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->text,
              "3× Multi-Pass Verdict: 1 confirmed permanent hardware fault(s) · 3 transient OS/USB hiccup(s).");
    EXPECT_EQ(fault->symbol, "exclamationmark.octagon.fill");
    EXPECT_EQ(fault->color, surfaceRed());
    // With the flag cleared all four count as transient, and symbol and colour change along with
    // the text.
    results[2].isConfirmedPermanentFault = false;
    const auto clean = surfaceReVerifyVerdict(results, VyraLanguage::tr);
    EXPECT_EQ(clean->text, "3× Yeniden Doğrulama Sonucu: 0 kalıcı donanım arızası · 4 geçici sistem/USB gecikmesi.");
    EXPECT_EQ(clean->symbol, "checkmark.seal.fill");
    EXPECT_EQ(clean->color, SmartVisualStyle::accent());
}

}  // namespace
}  // namespace drevon::app
