// The studio's presentation of a machine of which nothing could be read (the simulated virtual machine: no
// S.M.A.R.T., no error counters, the kernel log and the crash records closed): the drive's ring, tiles, kernel,
// audit, panic, history and watchdog cards, in both languages. No good word, 0 or 100 stands for an unread source.
// What the whole window shows of it is checked in NothingReadStudioWindowTests.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "DrevonApp/Views/AuditCardPresentation.hpp"
#include "DrevonApp/Views/BaselineWatchdogPresentation.hpp"
#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "DrevonApp/Views/KernelAndUsbBridgePresentation.hpp"
#include "DrevonApp/Views/KernelLogRadarPresentation.hpp"
#include "DrevonApp/Views/KpiMetricsPresentation.hpp"
#include "DrevonApp/Views/TrendChartPresentation.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"
#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;
using vyra::VyraLanguage;

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Good words in both languages ("sağlıklı", "temiz", "mükemmel", "sıfır"), and the zero and hundred figures.
const std::vector<std::string> kGoodWords = {"excellent", "healthy", "clean", "zero", "100%", "+0",
                                             "mükemmel", "sağlıklı", "temiz", "sıfır"};

void expectNotGood(const std::string& shown, const std::string& form) {
    // The fixture's own folder is named in some texts; the checkout's path ("/tmp/cleanclone/…") is no word of ours.
    auto words = shown;
    const std::string fixtures = buildpaths::fixturesDir;
    for (auto at = words.find(fixtures); at != std::string::npos; at = words.find(fixtures)) {
        words.erase(at, fixtures.size());
    }
    const auto lower = lowercased(words);
    for (const auto& word : kGoodWords) EXPECT_EQ(lower.find(word), std::string::npos) << form << ": " << shown;
    // A count of panics found where folders went unread says it is incomplete.
    EXPECT_FALSE(lower.ends_with("panics: 0") || lower.ends_with("panic: 0")) << form << ": " << shown;
}

TEST(NothingReadPresentation, NoCardCallsWhatWasNotReadGood) {
    const testsupport::ScopedEnv machine("DREVON_HOST_FIXTURE",
                                         testsupport::machineFolder("linux-vm-nothing-read").string());
    const SmartMonitorSettings settings(55, 68, 80, false, 15, false, false, true);
    const auto drives = SmartDiagnosticsEngine().inspectAllDrives(settings);
    ASSERT_EQ(drives.size(), 1u);
    const auto& drive = drives.front();
    ASSERT_TRUE(drive.healthRestsOnNothingRead());
    ASSERT_TRUE(drive.kernelTelemetry.has_value());

    const StoragePanicForensicsScanner panicScanner;
    const auto unreadFolders = panicScanner.unreadableFolders(std::nullopt);
    ASSERT_FALSE(unreadFolders.empty());
    const auto audit = SystemStorageAuditEngine::evaluateAudit("vm", drives, KernelLogScan{{}, 2, false}, {}, {}, 1,
                                                              unreadFolders);
    StorageForensicsState forensics;
    forensics.hasScannedPanics = true;
    forensics.unreadPanicFolders = unreadFolders;
    HealthTrendDelta trend;
    trend.snapshotCount = 3;
    DriveBaselineDelta baseline;

    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        SCOPED_TRACE(language == VyraLanguage::tr ? "tr" : "en");
        const auto labels = heroHealthLabels(drive, language);
        expectNotGood(labels.grade + " " + labels.ringCaption, "health ring");
        EXPECT_EQ(labels.tint, DriveHealthGrade::unknown);

        // The performance tile stands on the kernel's measured latency, which was read.
        for (const auto& tile : kpiTiles(drive, settings, language)) {
            if (tile.title == "Performance" || tile.title == "Performans") continue;
            expectNotGood(tile.title + ": " + tile.value, "tile");
        }
        for (const auto& cell : kernelCounterCells(*drive.kernelTelemetry, language)) {
            expectNotGood(cell.label + ": " + cell.value, "kernel card");
        }
        expectNotGood(AuditCardPresentation::summaryLine(audit, language), "audit card");
        EXPECT_FALSE(AuditCardPresentation::gradeCoverageLine(audit, language).empty());

        const auto panics = KernelLogRadarPresentation::panicNotReadText(forensics, language);
        ASSERT_TRUE(panics.has_value());
        expectNotGood(*panics, "panic card");

        const auto change = trendChangeRow(trend, drive.hasSectorCount(), true, language);
        expectNotGood(change.badSectors.text, "history card");
        const auto watchdog = baselineWatchdogLook(baseline, watchdogCountersRead(&drive), language);
        expectNotGood(watchdog.newBadSectors.text + " " + watchdog.newKernelErrors.text, "watchdog card");
    }
}

}  // namespace
