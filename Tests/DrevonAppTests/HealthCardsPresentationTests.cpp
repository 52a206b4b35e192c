// The rules of the fault-isolation, watchdog, endurance and APFS container cards, without widgets.
#include <gtest/gtest.h>

#include "DrevonApp/Views/ApfsPartitionHealthPresentation.hpp"
#include "DrevonApp/Views/BaselineWatchdogPresentation.hpp"
#include "DrevonApp/Views/EnduranceForecastPresentation.hpp"
#include "DrevonApp/Views/FaultIsolationPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {
namespace {

using vyra::VyraLanguage;

// Only the domain and the severity vary; the titles, the summaries and the score of 88 are fixed.
// The score check in the next-step test relies on that 88.
FaultPillarVerdict pillar(FaultDomainKind domain, SmartAttributeSeverity severity) {
    return {domain, "Title", "Başlık", 88, severity, "Summary", "Özet"};
}

// The tests address the pillars by index: 0 is the healthy media surface and 1 the cable with a
// warning, so this order must stay. The primary cause is stored as given and never matched against
// the pillars, which lets a test name a domain that has no pillar.
DriveFaultIsolationReport faultReport(std::optional<FaultDomainKind> primary) {
    DriveFaultIsolationReport report;
    report.pillars = {pillar(FaultDomainKind::mediaSurface, SmartAttributeSeverity::ok),
                      pillar(FaultDomainKind::cableBusPower, SmartAttributeSeverity::warning)};
    report.primaryCauseDomain = primary;
    report.recommendedNextStepEN = "Replace the cable";
    report.recommendedNextStepTR = "Kabloyu değiştirin";
    return report;
}

TEST(FaultIsolationPresentationTests, ThePrimaryCausePicksTintSymbolAndTheOneHighlightedTile) {
    const auto none = faultReport(std::nullopt);
    // The cable pillar carries a warning here too, but without a primary cause it does not colour
    // the card.
    EXPECT_EQ(faultIsolationTint(none), SmartVisualStyle::accent());
    EXPECT_EQ(faultIsolationHeaderSymbol(none), "checkmark.shield.fill");
    EXPECT_FALSE(isPrimaryCausePillar(none, none.pillars[0]));

    const auto cable = faultReport(FaultDomainKind::cableBusPower);
    // The tint is the severity colour of the pillar whose domain equals the primary cause. Here
    // that is pillar 1 with its warning; pillar 0 is ok and plays no part.
    EXPECT_EQ(faultIsolationTint(cable), SmartVisualStyle::color(SmartAttributeSeverity::warning));
    EXPECT_EQ(faultIsolationHeaderSymbol(cable), "scope");
    EXPECT_FALSE(isPrimaryCausePillar(cable, cable.pillars[0]));
    EXPECT_TRUE(isPrimaryCausePillar(cable, cable.pillars[1]));

    // A cause without its pillar: the scope symbol, but the accent and no highlighted tile.
    const auto missing = faultReport(FaultDomainKind::filesystemAPFS);
    EXPECT_EQ(faultIsolationHeaderSymbol(missing), "scope");
    EXPECT_EQ(faultIsolationTint(missing), SmartVisualStyle::accent());
    EXPECT_FALSE(isPrimaryCausePillar(missing, missing.pillars[0]) ||
                 isPrimaryCausePillar(missing, missing.pillars[1]));
}

// Turkish reads the TR field and gets a Turkish prefix. German has no field of its own in the
// report, so it must fall back to the English step and the English prefix together, not to a mix
// of the two.
TEST(FaultIsolationPresentationTests, TheNextStepFollowsTheRecordLanguageRule) {
    const auto report = faultReport(std::nullopt);
    EXPECT_EQ(faultNextStepText(report, VyraLanguage::tr), "Önerilen Adım: Kabloyu değiştirin");
    EXPECT_EQ(faultNextStepText(report, VyraLanguage::en), "Next Step: Replace the cable");
    EXPECT_EQ(faultNextStepText(report, VyraLanguage::de), "Next Step: Replace the cable");
    EXPECT_EQ(pillarScoreText(report.pillars[0]), "88%");
}

// The arguments are positional and four of them share one type, so swapping two still compiles:
// health, bad sectors, pending sectors, kernel errors, then written bytes. A negative health value
// means that the score fell.
DriveBaselineDelta delta(std::int64_t health, std::int64_t bad, std::int64_t pending, std::int64_t kernel,
                         double written) {
    DriveBaselineDelta value;
    value.healthDelta = health;
    value.newBadSectors = bad;
    value.newPendingSectors = pending;
    value.newKernelErrors = kernel;
    value.addedWrittenBytes = written;
    return value;
}

// The tint has three levels while the verdict has two. A fall of 4 points only moves the tint to
// the secondary accent, and a fall of 5 is the first that counts as degradation and turns red. One
// pending sector or one kernel error is enough with the health unchanged. Written data is ordinary
// use, so 50 MB leaves both verdict and tint alone.
TEST(BaselineWatchdogPresentationTests, DegradationStartsAtAFallOfFivePointsOrAnyNewDefect) {
    struct Case {
        DriveBaselineDelta delta;
        bool degrading;
        vyra::VyraColor tint;
    };
    const auto red = StudioColors::alertRed();
    for (const auto& [value, degrading, tint] : {
             Case{delta(0, 0, 0, 0, 0), false, SmartVisualStyle::accent()},
             Case{delta(-4, 0, 0, 0, 0), false, SmartVisualStyle::secondaryAccent()},
             Case{delta(-5, 0, 0, 0, 0), true, red},
             Case{delta(0, 0, 1, 0, 0), true, red},  // pending sectors have no text of their own
             Case{delta(0, 0, 0, 1, 0), true, red},
             Case{delta(0, 0, 0, 0, 50'000'000), false, SmartVisualStyle::accent()},
         }) {
        // The empty braces leave the second argument at its defaults. These must mean that the
        // counters are read, since the next test passes the same braces and expects "+0" instead
        // of a dash.
        const auto look = baselineWatchdogLook(value, {}, VyraLanguage::en);
        EXPECT_EQ(look.isDegrading, degrading) << value.healthDelta;
        EXPECT_EQ(look.tint, tint) << value.healthDelta;
        EXPECT_EQ(look.symbol, degrading ? "exclamationmark.triangle.fill" : "checkmark.shield.fill");
        EXPECT_EQ(look.title,
                  degrading ? "Active Degradation Detected Since Baseline!" : "Degradation Watchdog Baseline Active");
    }
}

TEST(BaselineWatchdogPresentationTests, CountersAlwaysCarryASignAndTurnColourOnlyWhenTheyGrew) {
    const auto unchanged = baselineWatchdogLook(delta(0, 0, 0, 0, 0), {}, VyraLanguage::en);
    EXPECT_EQ(unchanged.health, (WatchdogCounterText{"Health Δ: +0%", SmartVisualStyle::accent()}));
    EXPECT_EQ(unchanged.newBadSectors, (WatchdogCounterText{"New Bad: +0", SmartVisualStyle::accent()}));
    EXPECT_EQ(unchanged.newKernelErrors, (WatchdogCounterText{"Kernel Err: +0", SmartVisualStyle::accent()}));

    // Each counter picks its colour by itself: a health fall of 4 is orange and 2 new bad sectors
    // are red. The kernel counter went down by 1, so it keeps its minus sign and stays in the
    // accent, because only growth is a defect.
    const auto worse = baselineWatchdogLook(delta(-4, 2, 0, -1, 0), {}, VyraLanguage::tr);
    EXPECT_EQ(worse.health, (WatchdogCounterText{"Sağlık Δ: -4%", StudioColors::orange()}));
    EXPECT_EQ(worse.newBadSectors, (WatchdogCounterText{"Yeni Bozuk: +2", StudioColors::red()}));
    EXPECT_EQ(worse.newKernelErrors, (WatchdogCounterText{"Çekirdek Hata: -1", SmartVisualStyle::accent()}));
}

// A counter the drive does not keep shows no "+0" nobody measured; a change it did see still shows.
TEST(BaselineWatchdogPresentationTests, CountersNobodyReadsShowADash) {
    // The dash needs two things at once: the counter is not read and its change is zero. It takes
    // the secondary text colour, so it cannot pass for a measured zero in the accent.
    const auto unread = baselineWatchdogLook(delta(0, 0, 0, 0, 0), {.sectors = false, .kernelErrors = false},
                                             VyraLanguage::en);
    EXPECT_EQ(unread.newBadSectors, (WatchdogCounterText{"New Bad: —", vyra::VyraGlassTokens::textSecondary()}));
    EXPECT_EQ(unread.newKernelErrors, (WatchdogCounterText{"Kernel Err: —", vyra::VyraGlassTokens::textSecondary()}));
    // The two flags are independent: readable sectors do not bring back the kernel counter.
    EXPECT_EQ(baselineWatchdogLook(delta(0, 0, 0, 0, 0), {.sectors = true, .kernelErrors = false}, VyraLanguage::tr)
                  .newKernelErrors.text,
              "Çekirdek Hata: —");
    // The sectors are marked as not read, yet a change of 3 must win over the dash and keep its
    // red, or a real defect would be hidden.
    EXPECT_EQ(baselineWatchdogLook(delta(0, 3, 0, 0, 0), {.sectors = false, .kernelErrors = false}, VyraLanguage::en)
                  .newBadSectors,
              (WatchdogCounterText{"New Bad: +3", StudioColors::red()}));
}

// The limit is inclusive and the unit is the decimal gigabyte: 10,000,000 / 1,000,000,000 = 0.01,
// the smallest step two decimals can show. One byte less gives no text at all, not an empty one.
TEST(BaselineWatchdogPresentationTests, DataWrittenShowsFromTenMillionBytes) {
    EXPECT_EQ(baselineWatchdogLook(delta(0, 0, 0, 0, 9'999'999), {}, VyraLanguage::en).writtenText, std::nullopt);
    EXPECT_EQ(baselineWatchdogLook(delta(0, 0, 0, 0, 10'000'000), {}, VyraLanguage::tr).writtenText, "TBW: +0.01 GB");
}

// The date comes in already formatted and is inserted as it is. English puts its word before the
// date and Turkish after it, so the sentence cannot be built from one shared prefix.
TEST(BaselineWatchdogPresentationTests, TheResetHelpNamesNoOtherToolAndTheDateReadsInEachLanguage) {
    EXPECT_EQ(resetBaselineHelpText(VyraLanguage::en), "Acknowledge current counters as the new zero-delta baseline");
    EXPECT_EQ(baselineSinceText("15.12.2026 01:00", VyraLanguage::en), "Since 15.12.2026 01:00");
    EXPECT_EQ(baselineSinceText("15.12.2026 01:00", VyraLanguage::tr), "15.12.2026 01:00 itibarıyla");
}

EnduranceForecast forecastWith(std::int64_t days) {
    EnduranceForecast forecast;
    forecast.estimatedRatedTBW = 600.4;
    forecast.remainingTBW = 420.6;
    forecast.assumedDailyWriteGB = 75;
    forecast.annualizedTBWritten = 27.39;
    forecast.remainingDays = days;
    forecast.projectedExhaustionDate = std::chrono::sys_days(std::chrono::year(2031) / 3 / 15);
    return forecast;
}

TEST(EnduranceForecastPresentationTests, TheOutlookEndsAtTwentyYearsAndTurnsOrangeWithinAYear) {
    struct Case {
        std::int64_t days;
        std::string exhaustion;
        vyra::VyraColor color;
        std::string yearsLeft;
    };
    // The limits are tested on whole days and not on the rounded years. 7300 is 20 x 365 and hides
    // the date, while 7299 / 365 = 19.997 also reads "20.0" but still shows the month. In the same
    // way 365 and 364 days both read "1.0", and only 364 is orange.
    for (const auto& [days, exhaustion, color, yearsLeft] : {
             Case{7300, "> 20 Years", SmartVisualStyle::accent(), "20.0 yrs left"},
             Case{7299, "Mar 2031", SmartVisualStyle::accent(), "20.0 yrs left"},
             Case{365, "Mar 2031", SmartVisualStyle::accent(), "1.0 yrs left"},
             Case{364, "Mar 2031", StudioColors::orange(), "1.0 yrs left"},
             Case{0, "Mar 2031", StudioColors::orange(), "0.0 yrs left"},
         }) {
        const auto look = enduranceForecastLook(forecastWith(days), VyraLanguage::en);
        EXPECT_EQ(look.exhaustionText, exhaustion) << days;
        EXPECT_EQ(look.exhaustionColor, color) << days;
        EXPECT_EQ(look.yearsLeftText, yearsLeft) << days;
    }
    // 913 / 365 = 2.501, which reads as 2.5.
    const auto turkish = enduranceForecastLook(forecastWith(913), VyraLanguage::tr);
    EXPECT_EQ(turkish.yearsLeftText, "~2.5 yıl kalan");
    EXPECT_EQ(enduranceForecastLook(forecastWith(7300), VyraLanguage::tr).exhaustionText, "> 20 Yıl");
    EXPECT_EQ(turkish.ratingText, "Tahmini Tasarım: 600 TBW · Kalan: 421 TBW");
    EXPECT_EQ(enduranceForecastLook(forecastWith(913), VyraLanguage::en).dailyLoadText,
              "Daily Write Load: 75 GB/day (27.4 TB/yr)");
}

// A position p stands for 10 + 5p gigabytes a day, so 75 sits at (75 - 10) / 5 = 13. 77 lies
// between two steps and comes back as 75. Both directions clamp: a position past the last one
// still gives 500, and amounts of 2 and 9000 land on the two ends.
TEST(EnduranceForecastPresentationTests, TheSliderMovesInStepsOfFiveBetweenTenAndFiveHundred) {
    EXPECT_EQ(whatIfDailyWriteGBAt(0), 10);
    EXPECT_EQ(whatIfDailyWriteGBAt(whatIfSliderLastPosition), 500);
    EXPECT_EQ(whatIfDailyWriteGBAt(whatIfSliderLastPosition + 3), 500);
    EXPECT_EQ(whatIfSliderPosition(75), 13);
    EXPECT_EQ(whatIfDailyWriteGBAt(whatIfSliderPosition(77)), 75);
    EXPECT_EQ(whatIfSliderPosition(2), 0);
    EXPECT_EQ(whatIfSliderPosition(9000), whatIfSliderLastPosition);
    // NaN needs a rule of its own. Comparisons with it are false, so an ordinary clamp would let
    // it through, and converting it to an integer is undefined.
    EXPECT_EQ(whatIfSliderPosition(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The byte counts are stored unchecked, so a test can build impossible containers, such as more
// free space than capacity or a negative amount.
PartitionContainerHealth container(std::int64_t total, std::int64_t free) {
    PartitionContainerHealth value;
    value.capacityTotalBytes = total;
    value.capacityFreeBytes = free;
    return value;
}

TEST(ApfsPartitionHealthPresentationTests, HeadroomIsLowBelowTenPercentOfAKnownCapacity) {
    struct Case {
        PartitionContainerHealth container;
        std::string text;
        double used;
        bool low;
    };
    // 95 GB of 1 TB is 9.5% and low; exactly 10% is not. A capacity of zero is unknown, so it must
    // neither be divided by nor raise the alarm. With 2 TB free of 1 TB the percentage stops at
    // 100 and the used fraction at 0, though the text keeps the reported 2.00 TB. A negative free
    // amount counts as 0 B, which makes the container full and low.
    for (const auto& [value, text, used, low] : {
             Case{container(1'000'000'000'000, 95'000'000'000),
                  "Free Wear-Leveling Headroom: 9.5% (95.00 GB free / 1.00 TB)", 0.905, true},
             Case{container(1'000'000'000'000, 100'000'000'000),
                  "Free Wear-Leveling Headroom: 10.0% (100.00 GB free / 1.00 TB)", 0.9, false},
             Case{container(0, 0), "Free Wear-Leveling Headroom: 0.0% (0 B free / 0 B)", 0, false},
             Case{container(1'000'000'000'000, 2'000'000'000'000),
                  "Free Wear-Leveling Headroom: 100.0% (2.00 TB free / 1.00 TB)", 0, false},
             Case{container(1'000'000'000'000, -5), "Free Wear-Leveling Headroom: 0.0% (0 B free / 1.00 TB)", 1, true},
         }) {
        const auto headroom = containerHeadroom(value, VyraLanguage::en);
        EXPECT_EQ(headroom.text, text);
        // The fraction is a computed double, and values such as 0.905 have no exact binary form,
        // hence the tolerance.
        EXPECT_NEAR(headroom.usedFraction, used, 1e-9) << text;
        EXPECT_EQ(headroom.isLow, low) << text;
    }
    // Turkish writes the percent sign before the number, but the decimal point stays a point.
    EXPECT_EQ(containerHeadroom(container(1'000'000'000'000, 95'000'000'000), VyraLanguage::tr).text,
              "Boş Alan (SSD Aşınma Payı): %9.5 (95.00 GB boş / 1.00 TB)");
}

// The snapshot chip takes its number from localSnapshotCount, as the list of dates is empty here,
// and its English text stays plural for one. The first call expects two chips because no purgeable
// space was set; a single byte adds the third. The FileVault text is the same in both languages.
TEST(ApfsPartitionHealthPresentationTests, ChipsCountTheSnapshotsAndShowPurgeableSpaceFromOneByte) {
    auto value = container(0, 0);
    value.localSnapshotCount = 1;
    EXPECT_EQ(apfsContainerChips(value, VyraLanguage::en),
              (std::vector<TelemetryChip>{{"lock.open", "FileVault OFF"}, {"camera.metering.matrix", "1 Snapshots"}}));
    value.hasFileVaultEnabled = true;
    value.localSnapshotCount = 3;
    value.purgeableBytes = 1;
    EXPECT_EQ(apfsContainerChips(value, VyraLanguage::tr),
              (std::vector<TelemetryChip>{{"lock.shield.fill", "FileVault ON"},
                                          {"camera.metering.matrix", "3 Snapshot"},
                                          {"sparkles.rectangle.stack", "Temizlenebilir 1 B"}}));
}

TEST(ApfsPartitionHealthPresentationTests, AtMostSixVolumesAndTwelveSnapshotLinesWhileTheLabelCountsThemAll) {
    auto value = container(0, 0);
    for (int index = 0; index < 8; ++index) value.apfsVolumes.push_back({});
    // The sixth volume is the last one to be shown. Marking it proves that the first six are kept
    // in order, since the others share the same default id.
    value.apfsVolumes[5].id = "disk3s6";
    // The dates are plain numbers from 1 to 20, so the last line shows where the list was cut.
    // localSnapshotCount is not set, so the 20 in the label must come from the length of this
    // list.
    for (int index = 1; index <= 20; ++index) value.localSnapshotDates.push_back(std::to_string(index));
    const auto volumes = shownApfsVolumes(value);
    ASSERT_EQ(volumes.size(), 6u);
    EXPECT_EQ(volumes.back().id, "disk3s6");
    const auto lines = shownSnapshotLines(value);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.front(), "• 1");
    EXPECT_EQ(lines.back(), "• 12");
    EXPECT_EQ(snapshotDisclosureLabel(value, VyraLanguage::en), "Inspect 20 Local APFS Snapshot Timestamp(s)");
    EXPECT_EQ(snapshotDisclosureLabel(value, VyraLanguage::tr), "20 Yerel APFS Snapshot Zaman Damgasını Göster");
    EXPECT_TRUE(shownApfsVolumes(container(0, 0)).empty());
}

}  // namespace
}  // namespace drevon::app
