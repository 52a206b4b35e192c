/*
 * Checks how a finished or aborted surface scan changes a drive's diagnostic report. Each test
 * takes a sample report, sets its health, merges a small scan summary into it and compares the
 * returned report with the one passed in. Bad blocks and critical delays lower the health, bad
 * blocks also add an alert at the front, and a clean scan can raise the health of a drive without
 * SMART data. The rescue tools are passed in as a value, so the advice in the alerts does not
 * depend on the machine running the tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"

namespace {

using namespace drevon;

// The total stays at 256 cells whatever was completed, so scan(100, 1, 0) is flagged as completed
// with fewer than half its cells done. The findings still count in that state.
SurfaceScanSummary scan(std::int64_t completedCells, std::int64_t badBlocks, std::int64_t criticalDelays,
                        bool completed = true, bool cancelled = false) {
    SurfaceScanSummary summary;
    summary.targetDisplayName = "Backup SSD";
    summary.targetPath = "/dev/rdisk4";
    summary.mode = SurfaceScanMode::quickZones;
    summary.totalCells = 256;
    summary.completedCells = completedCells;
    summary.badBlockCount = badBlocks;
    summary.criticalDelayCount = criticalDelays;
    summary.isCompleted = completed;
    summary.wasCancelled = cancelled;
    return summary;
}

// A machine where ddrescue is installed and no application takes pelorin:// links.
const RescueToolsFound kDDRescueOnly{false, "/usr/bin/ddrescue"};

DriveDiagnosticReport merge(const DriveDiagnosticReport& report, const SurfaceScanSummary& summary,
                            const RescueToolsFound& rescueTools = kDDRescueOnly) {
    return SmartDiagnosticsEngine::applySurfaceScanVerdict(rescueTools, report, summary);
}

// The grade is derived from the score, so the report starts out consistent, and a changed grade
// after a merge can be put down to the merge. An absent score is allowed.
DriveDiagnosticReport reportWithHealth(std::optional<std::int64_t> health) {
    auto report = samples::fullReport();
    report.healthScore = health;
    report.healthGrade = driveHealthGradeFrom(health);
    return report;
}

// Keeps the order of the alerts, as the tests check that the surface alert comes first.
std::vector<std::string> alertIDs(const DriveDiagnosticReport& report) {
    std::vector<std::string> ids;
    for (const auto& alert : report.earlyFailureWarnings) ids.push_back(alert.id);
    return ids;
}

// With zero completed cells even three reported bad blocks are ignored. The whole report must be
// equal, its sampling time included.
TEST(SurfaceScanVerdictMerge, NothingScannedLeavesTheReportAsItWas) {
    const auto report = reportWithHealth(88);
    EXPECT_EQ(merge(report, scan(0, 3, 0, false, true)), report);
}

TEST(SurfaceScanVerdictMerge, HealthAfterBadBlocksOrCriticalDelays) {
    struct Case {
        std::optional<std::int64_t> health;
        std::int64_t badBlocks;
        std::int64_t criticalDelays;
        std::int64_t expected;
    };
    // Bad blocks cap the score at 65 − 12 × count, but not below 10: one gives 53, four give 17,
    // five give 10. A score already under the cap stays, as 30 does, and an absent one becomes the
    // cap. Without bad blocks, three critical delays take off 12 and the loss stops at 18. That
    // loss does not push a score below 25, so 30 becomes 25, nor does it lift a lower one, so 15
    // stays 15. When both occur, only the cap for bad blocks applies.
    for (const auto& c : {Case{88, 1, 0, 53}, Case{88, 4, 0, 17}, Case{88, 5, 0, 10}, Case{30, 1, 0, 30},
                          Case{std::nullopt, 2, 0, 41}, Case{88, 1, 7, 53}, Case{80, 0, 3, 68}, Case{80, 0, 10, 62},
                          Case{30, 0, 3, 25}, Case{15, 0, 1, 15}, Case{0, 0, 1, 0}, Case{88, std::numeric_limits<std::int64_t>::max(), 0, 10},
                          Case{88, 0, std::numeric_limits<std::int64_t>::max(), 70}}) {
        const auto merged = merge(reportWithHealth(c.health), scan(100, c.badBlocks, c.criticalDelays));
        EXPECT_EQ(merged.healthScore, c.expected) << c.health.value_or(-1) << " " << c.badBlocks << " " << c.criticalDelays;
        EXPECT_EQ(merged.healthGrade, driveHealthGradeFrom(c.expected));
    }
}

TEST(SurfaceScanVerdictMerge, BadBlocksCountAsMediaErrorsAndLeadTheAlerts) {
    auto report = reportWithHealth(88);
    report.mediaAndBadSectorCount = 4;
    // Taken before the merge, because the merged report is stamped with the time of merging and
    // not with that of the original reading.
    const auto before = std::chrono::system_clock::now();
    const auto merged = merge(report, scan(100, 1, 0));

    EXPECT_EQ(merged.healthScore, 53);
    EXPECT_EQ(merged.healthGrade, DriveHealthGrade::warning);
    EXPECT_EQ(merged.mediaAndBadSectorCount, 5u);
    EXPECT_GE(merged.sampledAt, before);
    // Must be an ASSERT: the next line takes front(), which is undefined on an empty list.
    ASSERT_EQ(alertIDs(merged), (std::vector<std::string>{"surface-bad-sectors", "ata-pending-sectors"}));
    const auto& alert = merged.earlyFailureWarnings.front();
    EXPECT_EQ(alert.severity, SmartAttributeSeverity::critical);
    EXPECT_TRUE(alert.suggestPelorin);
    EXPECT_EQ(alert.titleEN, "Surface Scan Detected 1 Unreadable Bad Block(s)!");
    EXPECT_EQ(alert.titleTR, "Yüzey Taramasında 1 Okunamayan Bozuk Blok Bulundu!");
    EXPECT_EQ(alert.detailEN, "Direct O_DIRECT read verification failed on 1 block(s) of Backup SSD.");
    EXPECT_EQ(alert.detailTR, "Backup SSD üzerinde 1 blokta önbelleksiz (O_DIRECT) okuma başarısız oldu.");
    EXPECT_EQ(alert.actionEN,
              "Stop writing immediately and recover/clone important data " +
                  rescueCloneTool(kDDRescueOnly, report.id).en + ".");
    // The advice names the tool of the answer it is given, not of a look of its own.
    EXPECT_EQ(merge(report, scan(100, 1, 0), {true, std::nullopt}).earlyFailureWarnings.front().actionTR,
              "Hemen yazmayı durdurun ve önemli verilerinizi Pelorin ile kurtarın/klonlayın.");

    // Everything else stays the report's.
    EXPECT_EQ(merged.performanceScore, report.performanceScore);
    EXPECT_EQ(merged.attributes, report.attributes);
    EXPECT_EQ(merged.recommendationsTR, report.recommendationsTR);

    auto braces = scan(100, 1, 0);
    // A display name may contain braces. It has to reach the text as data, since a name treated as
    // part of the format string would have its {0} replaced.
    braces.targetDisplayName = "Photos {0}";
    EXPECT_EQ(merge(report, braces).earlyFailureWarnings.front().detailEN,
              "Direct O_DIRECT read verification failed on 1 block(s) of Photos {0}.");

    auto full = reportWithHealth(88);
    // The count is unsigned, so adding 2 to the maximum would wrap round to 1 and make a failing
    // drive look nearly flawless. It has to stay at the maximum.
    full.mediaAndBadSectorCount = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(merge(full, scan(100, 2, 0)).mediaAndBadSectorCount,
              std::numeric_limits<std::uint64_t>::max());
}

TEST(SurfaceScanVerdictMerge, ALaterScanReplacesTheEarlierVerdict) {
    const auto first = merge(reportWithHealth(88), scan(100, 2, 0));
    // Merges into a report that already carries a surface alert. The new alert takes the place of
    // the old one instead of joining it, and the health falls from 41 to the cap of 10 for five
    // blocks.
    const auto second = merge(first, scan(100, 5, 0));
    EXPECT_EQ(alertIDs(second), (std::vector<std::string>{"surface-bad-sectors", "ata-pending-sectors"}));
    EXPECT_EQ(second.earlyFailureWarnings.front().titleEN, "Surface Scan Detected 5 Unreadable Bad Block(s)!");
    EXPECT_EQ(second.healthScore, 10);

    // A clean scan removes the surface alert but leaves the drive's own pending-sector alert,
    // which the scan did not raise.
    const auto clean = merge(second, scan(256, 0, 0));
    EXPECT_EQ(alertIDs(clean), std::vector<std::string>{"ata-pending-sectors"});
    EXPECT_EQ(clean.healthScore, 10) << "a clean scan does not give the health back";
}

TEST(SurfaceScanVerdictMerge, CleanFinishedScanLiftsADriveWithoutSmartData) {
    // Without SMART data a clean, completed scan adds 4 points and stops at 100: 98 gives 100 and
    // 80 gives 84. Being cancelled cancels the bonus even when the scan is also flagged as
    // completed.
    auto bridged = reportWithHealth(98);
    bridged.smartSource = SmartTelemetrySource::unavailableUSBBridge;
    EXPECT_EQ(merge(bridged, scan(256, 0, 0)).healthScore, 100);
    bridged.healthScore = 80;
    EXPECT_EQ(merge(bridged, scan(256, 0, 0)).healthScore, 84);
    EXPECT_EQ(merge(bridged, scan(120, 0, 0, true, true)).healthScore, 80)
        << "a cancelled scan earns nothing";
    EXPECT_EQ(merge(bridged, scan(120, 0, 0, false)).healthScore, 80);

    auto scoredFromSmart = reportWithHealth(98);
    scoredFromSmart.healthGrade = DriveHealthGrade::failing;  // stale grade, recomputed from the unchanged score
    // This report keeps the sample's own SMART source, so the score is not raised. The merge still
    // renews the grade and the sampling time.
    const auto merged = merge(scoredFromSmart, scan(256, 0, 0));
    EXPECT_EQ(merged.healthScore, 98);
    EXPECT_EQ(merged.healthGrade, DriveHealthGrade::excellent);
    EXPECT_EQ(merged.earlyFailureWarnings, scoredFromSmart.earlyFailureWarnings);
    EXPECT_NE(merged.sampledAt, scoredFromSmart.sampledAt);
}

}  // namespace
