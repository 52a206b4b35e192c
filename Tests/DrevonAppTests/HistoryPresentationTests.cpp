// The rules of the history tab's cards, without widgets: which snapshots the trend chart draws and where, the
// change row's signs and colours, the drive matrix's cells, the stored lists' caps and tints, and the audit panel.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "DrevonApp/Views/AuditCardPresentation.hpp"
#include "DrevonApp/Views/FleetMatrixPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StoredHistoryPresentation.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioDates.hpp"
#include "DrevonApp/Views/TrendChartPresentation.hpp"
#include "DrevonCore/Services/HealthHistoryStore.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {
namespace {

using vyra::VyraLanguage;

// Dates follow the interface language, not the process's locale: a Turkish screen never reads "15 Dec 2026".
TEST(StudioDates, DatesAreWrittenInTheInterfaceLanguage) {
    using namespace std::chrono;
    // Day 15 cannot be mistaken for a month, and 21:30 tells a 24-hour clock from a 12-hour one.
    const auto moment = sys_days{December / 15 / 2026} + 21h + 30min;  // the tests run in UTC
    EXPECT_EQ(studioMonthAndYear(moment, VyraLanguage::tr), "Ara 2026");
    EXPECT_EQ(studioMonthAndYear(moment, VyraLanguage::en), "Dec 2026");
    EXPECT_EQ(studioShortDateTime(moment, VyraLanguage::tr), "15.12.2026 21:30");
    const auto english = studioShortDateTime(moment, VyraLanguage::en);
    // Only the date and the time are checked, not what separates them or the mark after the time,
    // since those details can differ between versions of the locale data.
    EXPECT_TRUE(english.starts_with("12/15/26")) << english;
    EXPECT_NE(english.find("9:30"), std::string::npos) << english;
    // A language the studio has no texts of reads English texts, and English dates inside them (no Arabic or
    // Persian digits, no German month between English words).
    for (const VyraLanguage language : {VyraLanguage::ar, VyraLanguage::fa, VyraLanguage::de, VyraLanguage::hi}) {
        SCOPED_TRACE(std::string(language.rawValue()));
        // Compared with the English result above instead of a literal, so the test asks only for
        // the same text in each of these languages.
        EXPECT_EQ(studioShortDateTime(moment, language), english);
        EXPECT_EQ(studioMonthAndYear(moment, language), "Dec 2026");
    }
}

// Builds one history point. The second argument after the disk is optional as well, so either
// reading can be left out, and the last one shifts the time so that points can be put in order.
HealthHistorySnapshot snapshot(std::string diskID, std::optional<std::int64_t> health,
                               std::optional<std::int64_t> temperature, int second = 0) {
    HealthHistorySnapshot point;
    point.diskID = std::move(diskID);
    // Reads the member and not the parameter, which has just been moved from.
    point.modelName = "Model " + point.diskID;
    point.healthScore = health;
    point.temperatureCelsius = temperature;
    point.recordedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000 + second));
    return point;
}

TEST(TrendChartPresentation, TheChartShowsTheSelectedDrivesOwnHistoryAndNeverAnotherDrives) {
    const std::vector history{snapshot("disk1", 90, 30, 1), snapshot("disk2", 80, 40, 2), snapshot("disk1", 88, 31, 3)};
    // Without a selected drive the history is passed through whole, with the points of both disks.
    EXPECT_EQ(driveHistory(history, std::nullopt).size(), 3u);
    const auto own = driveHistory(history, "disk1");
    ASSERT_EQ(own.size(), 2u);
    // The two points of disk1 keep their stored order even though a point of disk2 lies between
    // them.
    EXPECT_EQ(own[0].healthScore, 90);
    EXPECT_EQ(own[1].healthScore, 88);
    // A drive without snapshots has no trend; the other drives' points are not shown as its own.
    EXPECT_TRUE(driveHistory(history, "disk9").empty());
}

TEST(TrendChartPresentation, OfFortyFiveSnapshotsTheChartDrawsTheLastThirtyWhileTheChangeSpansAll) {
    std::vector<HealthHistorySnapshot> history;
    // The health falls by one per snapshot, from 100 at index 0 to 56 at index 44, so each score
    // tells which snapshot it came from.
    for (int index = 0; index < 45; ++index) history.push_back(snapshot("disk1", 100 - index, 30, index));
    const auto charted = chartedSnapshots(history);
    ASSERT_EQ(charted.size(), 30u);
    // The last thirty of 45 are the indices 15 to 44, which gives 100 - 15 = 85 at the front and
    // 100 - 44 = 56 at the back.
    EXPECT_EQ(charted.front().healthScore, 85);
    EXPECT_EQ(charted.back().healthScore, 56);
    // The change is computed from the full history and not from the charted part: 56 - 100 = -44.
    // The thirty drawn points alone would give 56 - 85 = -29.
    const auto delta = HealthHistoryStore::computeTrendDelta(driveHistory(history, "disk1"));
    ASSERT_TRUE(delta);
    EXPECT_EQ(trendChangeRow(*delta, true, true, VyraLanguage::en).health.text, "Health Δ: -44%");
}

TEST(TrendChartPresentation, DotsKeepTheirIndexSpacingAndClampToTheGrid) {
    // One snapshot: both series are a single dot in the middle.
    const auto single = trendChartGeometry({snapshot("d", 50, 45)}, 700, 120);
    ASSERT_EQ(single.health.size(), 1u);
    // A lone point has no neighbour to be spaced from, so it is centred at 700 / 2 = 350. A health
    // of 50 and a temperature of 45 both lie at the middle of their scales, hence y = 60.
    EXPECT_EQ(single.health[0], QPointF(350, 60));
    EXPECT_EQ(single.temperature[0], QPointF(350, 60));
    // The plot keeps 10 points free above and below. For a height of 120 the lines are therefore
    // at 10, 60 and 110.
    EXPECT_EQ(single.gridLineYs, (std::vector<double>{10, 60, 110}));

    // Snapshots 2 and 5 of 8 lack a temperature: the line bridges them and the others keep their places.
    std::vector<HealthHistorySnapshot> eight;
    for (int index = 0; index < 8; ++index) {
        // Indices 1 and 4 are the second and fifth snapshot.
        eight.push_back(snapshot("d", 90, index == 1 || index == 4 ? std::nullopt : std::optional<std::int64_t>(90)));
    }
    const auto bridged = trendChartGeometry(eight, 700, 120);
    std::vector<double> xs;
    for (const auto& point : bridged.temperature) xs.push_back(point.x());
    // Eight snapshots across 700 points are 700 / 7 = 100 apart. The temperature series lacks x =
    // 100 and x = 400, while the other dots stay where their index puts them and are not spread
    // out again.
    EXPECT_EQ(xs, (std::vector<double>{0, 200, 300, 500, 600, 700}));
    EXPECT_EQ(bridged.health.size(), 8u);

    // Out-of-range values sit on the outer grid lines; a short canvas keeps a 10-point plot.
    const auto clamped = trendChartGeometry({snapshot("d", 120, -5), snapshot("d", -1, 200)}, 100, 20);
    // A height of 20 less the two margins would leave nothing to draw in, so the plot is held at
    // 10 points, from y = 10 to y = 20.
    EXPECT_EQ(clamped.gridLineYs, (std::vector<double>{10, 15, 20}));
    // y grows downwards: a health of 120 is clamped to the top line at 10, and a temperature of -5
    // to the bottom line at 20. The second snapshot checks the opposite ends.
    EXPECT_EQ(clamped.health[0].y(), 10);
    EXPECT_EQ(clamped.temperature[0].y(), 20);
    EXPECT_EQ(clamped.health[1].y(), 20);
    EXPECT_EQ(clamped.temperature[1].y(), 10);
    // An empty history gives empty series, with no division by a number of gaps.
    EXPECT_TRUE(trendChartGeometry({}, 100, 120).health.empty());
}

TEST(TrendChartPresentation, EveryChangeKeepsItsOwnSign) {
    struct Case {
        std::int64_t health;
        std::int64_t badSectors;
        std::string healthText;
        vyra::VyraColor healthColor;
        std::string badSectorText;
        vyra::VyraColor badSectorColor;
    };
    const auto accent = SmartVisualStyle::accent();
    // Zero is written with a plus sign. A loss of health is orange and a growth of bad sectors is
    // red, while changes in the other direction keep the accent colour.
    const std::vector<Case> cases{
        {0, 0, "Health Δ: +0%", accent, "Bad Sectors Δ: +0", accent},
        {-3, 3, "Health Δ: -3%", StudioColors::orange(), "Bad Sectors Δ: +3", StudioColors::red()},
        // Fewer bad sectors than at the start (a replaced or re-read drive) is no growth.
        {5, -2, "Health Δ: +5%", accent, "Bad Sectors Δ: -2", accent},
    };
    for (const auto& test : cases) {
        HealthTrendDelta delta;
        delta.healthDelta = test.health;
        delta.badSectorDelta = test.badSectors;
        const auto row = trendChangeRow(delta, true, true, VyraLanguage::en);
        EXPECT_EQ(row.health.text, test.healthText);
        EXPECT_EQ(row.health.color, test.healthColor) << test.healthText;
        EXPECT_EQ(row.badSectors.text, test.badSectorText);
        EXPECT_EQ(row.badSectors.color, test.badSectorColor) << test.badSectorText;
        // The written and temperature parts are optional and absent here, because the delta has
        // neither written bytes nor temperature bounds.
        EXPECT_FALSE(row.written) << "the written bytes did not grow";
        EXPECT_FALSE(row.temperatureRange);
    }

    HealthTrendDelta grown;
    // Units are decimal: 2,504,000,000 bytes are 2.504 GB, shown with two decimals as 2.50.
    grown.bytesWrittenDelta = 2'504'000'000;
    grown.minTempCelsius = 31;
    const auto halfRange = trendChangeRow(grown, true, true, VyraLanguage::tr);
    EXPECT_EQ(halfRange.written->text, "Eklenen TBW: +2.50 GB");
    EXPECT_FALSE(halfRange.temperatureRange) << "one bound is missing";
    // With both bounds present the range appears; the lower one alone was not enough.
    grown.maxTempCelsius = 44;
    EXPECT_EQ(trendChangeRow(grown, true, true, VyraLanguage::en).temperatureRange->text, "Temp Range: 31–44°C");
    EXPECT_EQ(trendChangeRow(grown, true, true, VyraLanguage::tr).badSectors.text, "Bozuk Sektör Δ: +0");
    // A drive whose sectors nobody counts changed by nothing anyone saw; a count that grew was seen.
    EXPECT_EQ(trendChangeRow(grown, false, true, VyraLanguage::en).badSectors.text, "Bad Sectors Δ: —");
    grown.badSectorDelta = 3;
    EXPECT_EQ(trendChangeRow(grown, false, true, VyraLanguage::en).badSectors.text, "Bad Sectors Δ: +3");
}

// A report with no health score, temperature, kernel, NVMe or USB readings. Tests start from it
// and add only the readings they are about.
DriveDiagnosticReport drive() {
    DriveDiagnosticReport report;
    report.id = "disk4";
    report.physicalDisk.mediaName = "Portable SSD";
    report.physicalDisk.sizeBytes = 500'107'862'016;
    report.physicalDisk.busProtocol = ferrow::DiskBusProtocol::appleFabric;
    report.mediumKind = DriveMediumKind::hdd;
    report.healthGrade = DriveHealthGrade::warning;
    return report;
}

TEST(FleetMatrixPresentation, CellsWithoutReadingsSayNothingAsADash) {
    const auto row = fleetMatrixRow(drive(), "/dev/sdb (disk4)", VyraLanguage::en);
    const auto warning = SmartVisualStyle::color(DriveHealthGrade::warning);
    // Without a score the cell reads SAT, but it still takes its colour from the health grade.
    EXPECT_EQ(row.health, (FleetMatrixCell{"SAT", warning}));
    EXPECT_EQ(row.temperature.text, "—");
    EXPECT_EQ(row.readLatency.text, "—");
    // Here there is no kernel telemetry at all, which gives a dash in the accent colour. That
    // differs from a driver that says it does not report its counters, which is covered in the
    // next test.
    EXPECT_EQ(row.kernelErrors, (FleetMatrixCell{"—", SmartVisualStyle::accent()}));
    EXPECT_EQ(row.busOrLink, (FleetMatrixCell{"Apple NVMe", vyra::VyraGlassTokens::textSecondary()}));
    EXPECT_EQ(row.name, "Portable SSD");
    // The size uses decimal units, so 500,107,862,016 bytes read as 500.11 GB. The medium kind is
    // the part that follows the language.
    EXPECT_EQ(row.deviceLine, "/dev/sdb (disk4) · 500.11 GB · Mechanical HDD");
    EXPECT_EQ(fleetMatrixRow(drive(), "/dev/sdb (disk4)", VyraLanguage::tr).deviceLine, "/dev/sdb (disk4) · 500.11 GB · Mekanik HDD");
}

TEST(FleetMatrixPresentation, KernelCountersAndTheUSBLinkAreTintedByWhatTheyMean) {
    auto report = drive();
    report.healthScore = 64;
    report.temperatureCelsius = 41;
    // Telemetry is present but all its counters are zero, unlike the previous test, where there
    // was none.
    report.kernelTelemetry = KernelDriverTelemetry{};
    NVMeExtendedTelemetry nvme;
    nvme.modelName = "WD_BLACK SN850X";
    report.nvmeTelemetry = nvme;
    auto row = fleetMatrixRow(report, "/dev/sdb (disk4)", VyraLanguage::en);
    EXPECT_EQ(row.health.text, "64%");
    EXPECT_EQ(row.temperature.text, "41°C");
    // With no completed reads the average would be a division by zero, and the cell has to show
    // 0.00 ms instead.
    EXPECT_EQ(row.readLatency.text, "0.00 ms") << "no read completed yet";
    EXPECT_EQ(row.kernelErrors, (FleetMatrixCell{"E:0 R:0", SmartVisualStyle::accent()}));
    // The model name from the NVMe telemetry takes precedence over the media name "Portable SSD".
    EXPECT_EQ(row.name, "WD_BLACK SN850X");

    // A driver without counters (virtio, NVMe on Linux) reads 0 without having measured anything.
    report.kernelTelemetry->errorCountersReported = false;
    const auto quiet = vyra::VyraGlassTokens::textSecondary();
    EXPECT_EQ(fleetMatrixRow(report, "/dev/sdb (disk4)", VyraLanguage::en).kernelErrors, (FleetMatrixCell{"not reported", quiet}));
    EXPECT_EQ(fleetMatrixRow(report, "/dev/sdb (disk4)", VyraLanguage::tr).kernelErrors, (FleetMatrixCell{"bildirilmiyor", quiet}));
    // Reporting is switched on again, since otherwise the counters set below would stay hidden
    // behind "not reported".
    report.kernelTelemetry->errorCountersReported = true;

    report.kernelTelemetry->readOperations = 4;
    // The average is 10,000,000 ns over 4 reads, which is 2,500,000 ns or 2.50 ms.
    report.kernelTelemetry->totalReadTimeNs = 10'000'000;
    report.kernelTelemetry->readErrors = 2;
    report.kernelTelemetry->writeErrors = 1;
    report.kernelTelemetry->writeRetries = 5;
    report.usbBridge = USBBridgeTelemetry{};
    report.usbBridge->linkSpeed = USBLinkSpeedTier::highSpeedUSB2;
    row = fleetMatrixRow(report, "/dev/sdb (disk4)", VyraLanguage::en);
    EXPECT_EQ(row.readLatency.text, "2.50 ms");
    // E adds the read and write errors, 2 + 1 = 3, and R shows the 5 retries. The errors turn the
    // cell red.
    EXPECT_EQ(row.kernelErrors, (FleetMatrixCell{"E:3 R:5", StudioColors::red()}));
    // Once a USB bridge is known, its link replaces the bus name in this cell. USB 2.0 speed is
    // marked in orange, while the 10 Gbps link further down keeps the quiet colour.
    EXPECT_EQ(row.busOrLink, (FleetMatrixCell{"USB 2.0 (480 Mbps)", StudioColors::orange()}));
    report.usbBridge->linkSpeed = USBLinkSpeedTier::superSpeed10G;
    EXPECT_EQ(fleetMatrixRow(report, "/dev/sdb (disk4)", VyraLanguage::en).busOrLink,
              (FleetMatrixCell{"USB 3.2 Gen 2 (10 Gbps)", vyra::VyraGlassTokens::textSecondary()}));
}

TEST(StoredHistoryPresentation, TheListsShowTheNewestFirstUpToTheirCaps) {
    // 27 records exceed the cap of 20, so the indices 20 to 26 are the ones dropped.
    std::vector<SurfaceScanRecord> records(27);
    for (std::size_t index = 0; index < records.size(); ++index) records[index].targetDisplayName = std::to_string(index);
    const auto scans = shownSavedScans(records);
    ASSERT_EQ(scans.size(), 20u);
    EXPECT_EQ(scans.front().targetDisplayName, "0") << "records are published newest first";
    EXPECT_EQ(scans.back().targetDisplayName, "19");

    std::vector<HealthHistorySnapshot> snapshots;
    // These come in the opposite order to the scans. With 60 snapshots and a cap of 40, the list
    // has to start at the last one, 59, and run back to 20.
    for (int index = 0; index < 60; ++index) snapshots.push_back(snapshot("disk" + std::to_string(index), 90, 30, index));
    const auto shown = shownHealthSnapshots(snapshots);
    ASSERT_EQ(shown.size(), 40u);
    EXPECT_EQ(shown.front().diskID, "disk59") << "snapshots are stored oldest first";
    EXPECT_EQ(shown.back().diskID, "disk20");
}

// Checks the texts and tints of a saved scan on both sides of the latency limit, and with and
// without bad blocks.
TEST(StoredHistoryPresentation, ASavedScanRowTintsItsTailAndBadBlocks) {
    SurfaceScanRecord record;
    record.targetDisplayName = "Archive";
    record.mode = SurfaceScanMode::quickZones;
    // The largest unsigned value does not fit a signed 64-bit count. The size is capped at
    // 9,223,372,036,854,775,807 bytes, shown as 9223372.04 TB, where a plain conversion would turn
    // negative.
    record.scannedBytes = std::numeric_limits<std::uint64_t>::max();
    record.avgThroughputMBps = 412.6;
    // Just under the limit of 200 ms, so the text stays quiet. The throughput above is rounded to
    // a whole number, 412.6 to 413.
    record.p99LatencyMs = 199.9;
    auto row = savedScanRow(record, VyraLanguage::tr);
    EXPECT_EQ(row.modeAndSize, "Hızlı · Ham Bölge Testi (256 Bölge) · 9223372.04 TB");
    EXPECT_EQ(row.throughput, "413 MB/s");
    EXPECT_EQ(row.tailLatency, (TintedText{"P99 199.9 ms", vyra::VyraGlassTokens::textSecondary()}));
    EXPECT_EQ(row.badBlocks, (TintedText{"0 BAD", SmartVisualStyle::accent()}));

    // Exactly 200 ms already counts as slow, so the limit belongs to the orange side.
    record.p99LatencyMs = 200;
    record.badBlockCount = 3;
    row = savedScanRow(record, VyraLanguage::en);
    EXPECT_TRUE(row.modeAndSize.starts_with("Fast · Raw Zones (256 Zones) · ")) << row.modeAndSize;
    EXPECT_EQ(row.tailLatency.color, StudioColors::orange());
    EXPECT_EQ(row.badBlocks, (TintedText{"BAD: 3", StudioColors::red()}));
}

TEST(StoredHistoryPresentation, ASnapshotRowShowsOnlyWhatWasRecorded) {
    // Neither health nor temperature is given, and the written bytes and bad sectors keep their
    // unset defaults.
    auto bare = snapshot("disk3", std::nullopt, std::nullopt);
    const auto row = healthHistoryRow(bare, "/dev/sdc (disk3)");
    EXPECT_EQ(row.drive, "Model disk3 · /dev/sdc (disk3)");
    // All four parts must be empty, as a single one that is set makes the whole expression true. A
    // reading that was not recorded is left out instead of being shown as zero.
    EXPECT_FALSE(row.health || row.temperature || row.written || row.badSectors);

    bare.healthScore = 72;
    // 11,190,000,000,000 bytes divided by 10^12 give the 11.19 TB expected below.
    bare.totalBytesWritten = 11'190'000'000'000.0;
    bare.badSectorCount = 8;
    const auto full = healthHistoryRow(bare, "/dev/sdc (disk3)");
    EXPECT_EQ(*full.health, (TintedText{"72%", SmartVisualStyle::color(DriveHealthGrade::warning)}));
    EXPECT_EQ(full.written, "11.19 TB");
    EXPECT_EQ(full.badSectors->text, "Bad: 8");

    // The colours are written out as numbers, so a change of the palette behind
    // historyTemperatureColor() shows up here.
    const vyra::VyraColor amber{0.98, 0.73, 0.20, 1};
    const vyra::VyraColor red{0.96, 0.26, 0.29, 1};
    // The steps are tested on both sides: up to 54 the accent colour, from 55 to 67 amber, and
    // from 68 red.
    EXPECT_EQ(historyTemperatureColor(54), SmartVisualStyle::accent());
    EXPECT_EQ(historyTemperatureColor(55), amber);
    EXPECT_EQ(historyTemperatureColor(67), amber);
    EXPECT_EQ(historyTemperatureColor(68), red);
}

// Fills the English and Turkish lists in parallel and counts from 1, so an entry's own number
// equals the position at which it should be shown.
SystemStorageAuditReport auditWithActions(std::size_t count) {
    SystemStorageAuditReport report;
    for (std::size_t index = 1; index <= count; ++index) {
        report.prioritizedActionsEN.push_back("Action " + std::to_string(index));
        report.prioritizedActionsTR.push_back("Eylem " + std::to_string(index));
    }
    return report;
}

TEST(AuditCardPresentation, AtMostFiveActionsInTheLanguageOfTheirOwnRecord) {
    // Seven actions are two more than the card shows, so the last two must be cut.
    const auto report = auditWithActions(7);
    const auto english = AuditCardPresentation::numberedActions(report, VyraLanguage::en);
    ASSERT_EQ(english.size(), 5u);
    EXPECT_EQ(english.front(), "1. Action 1");
    EXPECT_EQ(english.back(), "5. Action 5");
    EXPECT_EQ(AuditCardPresentation::numberedActions(report, VyraLanguage::tr).front(), "1. Eylem 1");
    // German has no action list in the report and falls back to the English one.
    EXPECT_EQ(AuditCardPresentation::numberedActions(report, VyraLanguage::de).front(), "1. Action 1");
    EXPECT_TRUE(AuditCardPresentation::numberedActions(auditWithActions(0), VyraLanguage::en).empty());
}

// The card built its own panic figure ("30d Panics: 0 (incomplete)" beside "none in what could be read" in the
// audit's Markdown): it shows the audit's own headline figures, so the studio says what `drevon audit` says.
TEST(AuditCardPresentation, TheSummaryShowsTheAuditsOwnFiguresAndTheBadgeFollowsTheScoreNotTheLetter) {
    // Every figure gets a different value except the drives and panics, which have labels of their
    // own, so swapped counts would be noticed in the summary.
    auto report = auditWithActions(0);
    report.drives.resize(3);
    report.criticalFindingCount = 1;
    report.warningFindingCount = 2;
    report.advisoryFindingCount = 4;
    report.kernelLogWindowHours = 24;
    report.kernelErrorEvents24h.resize(5);
    report.storagePanicEvents.resize(1);
    EXPECT_EQ(AuditCardPresentation::summaryLine(report, VyraLanguage::en),
              "Drives: 3\nFindings: Critical 1 · Warning 2 · Advisory 4\nLast 24h Kernel Disk Errors: 5\n"
              "Last 30d Storage Kernel Panics: 1");
    EXPECT_EQ(AuditCardPresentation::summaryLine(report, VyraLanguage::tr),
              "Disk: 3\nBulgular: Kritik 1 · Uyarı 2 · Öneri 4\nSon 24 Saat Çekirdek Disk Hatası: 5\n"
              "Son 30 Gün Depolama Kernel Panic: 1");

    // Every state a source can be in reads as the audit's Markdown reads it.
    auto kernelUnread = report;
    // An empty event list alone would read as a count of zero. The reason set next is what tells
    // an unread log from a quiet one.
    kernelUnread.kernelErrorEvents24h.clear();
    kernelUnread.kernelLogNotReadReason = "Kernel log not read";
    auto panicsUnread = report;
    panicsUnread.storagePanicEvents.clear();
    panicsUnread.panicReportsNotReadReason = "Panic reports not read in /var/crash: listing needs root.";
    // Each further variant is copied from the one with unread panic reports, so it differs from
    // that one in a single respect.
    auto somePanicsUnread = panicsUnread;
    somePanicsUnread.storagePanicEvents.resize(2);
    auto noPanicFolderRead = panicsUnread;
    noPanicFolderRead.panicReportsNoneRead = true;
    const struct {
        const char* name;
        // The table holds references to the audits above. They must outlive the loop, and
        // panicsUnread is changed only after it.
        const SystemStorageAuditReport& audit;
        std::string shown;
    } cases[] = {
        {"kernel log unread", kernelUnread, "Last 24h Kernel Disk Errors: " + std::string(kernelLogNotReadAdvice())},
        {"no panics where folders went unread", panicsUnread,
         "Last 30d Storage Kernel Panics: none in what could be read — Panic reports not read in /var/crash: listing "
         "needs root."},
        {"panics where folders went unread", somePanicsUnread,
         "Last 30d Storage Kernel Panics: 2 (incomplete: Panic reports not read in /var/crash: listing needs root.)"},
        {"no panic folder read at all", noPanicFolderRead,
         "Last 30d Storage Kernel Panics: not checked (nothing could be read) — Panic reports not read in /var/crash: "
         "listing needs root."},
    };
    for (const auto& [name, audit, shown] : cases) {
        const auto summary = AuditCardPresentation::summaryLine(audit, VyraLanguage::en);
        // The summary has several lines, so each case looks only for the one it is about.
        EXPECT_NE(summary.find(shown), std::string::npos) << name << ": " << summary;
        // Beyond the fixed texts, the card is compared with the audit's own English Markdown
        // lines, so the two cannot drift apart unnoticed.
        for (const auto& line : audit.markdownSummaryLines(false)) {
            // "- **Label:** value": each headline figure after the grade stands in the card as it does there.
            if (!line.starts_with("- **") || line.starts_with("- **Host") || line.starts_with("- **Overall")) continue;
            // Turns a Markdown line into the card's form: substr(4) drops the leading "- **", and
            // the erase removes the two asterisks after the colon. "- **Drives:** 3" becomes
            // "Drives: 3".
            auto plain = line.substr(4);
            plain.erase(plain.find(":**") + 1, 2);
            EXPECT_NE(summary.find(plain), std::string::npos) << name << ": " << plain << " not in " << summary;
        }
    }
    // Turkish reads the reason in Turkish where the audit kept it, and the English one from older audits.
    const std::string reasonTR = "/var/crash içindeki panic raporları okunamadı: listelemek root gerektirir.";
    const auto olderTR = AuditCardPresentation::summaryLine(panicsUnread, VyraLanguage::tr);
    // Only the English reason is set at this point, and the Turkish summary has to show it instead
    // of nothing.
    EXPECT_NE(olderTR.find(*panicsUnread.panicReportsNotReadReason), std::string::npos) << olderTR;
    panicsUnread.panicReportsNotReadReasonTR = reasonTR;
    const auto summaryTR = AuditCardPresentation::summaryLine(panicsUnread, VyraLanguage::tr);
    EXPECT_NE(summaryTR.find(reasonTR), std::string::npos) << summaryTR;
    // The Turkish reason replaces the English one. Showing both would leave "not read" in the
    // text.
    EXPECT_EQ(summaryTR.find("not read"), std::string::npos) << summaryTR;

    report.letterGrade = SystemAuditLetterGrade::a;
    // A score of 92 gives the colour of an excellent drive.
    report.overallScore = 92;
    EXPECT_EQ(AuditCardPresentation::badgeColor(report), SmartVisualStyle::color(DriveHealthGrade::excellent));
    report.letterGrade = SystemAuditLetterGrade::b;
    // A score of 72 gives the warning colour although the letter is a B, the same colour that a
    // health of 72% gets in the history row.
    report.overallScore = 72;
    EXPECT_EQ(AuditCardPresentation::badgeColor(report), SmartVisualStyle::color(DriveHealthGrade::warning));

    // Without a stage text the subtitle explains what is being checked; once a stage is known, its
    // text is shown unchanged.
    EXPECT_EQ(AuditCardPresentation::runningSubtitle("", VyraLanguage::en),
              "Checking all drives, kernel logs, and TBW writers. This usually takes 10–25 seconds.");
    EXPECT_EQ(AuditCardPresentation::runningSubtitle("Stage 2/3", VyraLanguage::en), "Stage 2/3");
}

}  // namespace
}  // namespace drevon::app
