/*
 * Checks the functions that turn a drive report into tiles, recommendations and attribute rows. No
 * widget is built: a test fills in a report or an attribute, passes it with settings or a language
 * where needed, and compares the returned texts and tints. Two rules run through the cases. A
 * reading that was not taken appears as a dash and not as zero, and Turkish has its own texts
 * while German gets the English ones.
 */
#include <gtest/gtest.h>

#include "DrevonApp/Views/KpiMetricsPresentation.hpp"
#include "DrevonApp/Views/SmartAttributesPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app::testing {
namespace {

using vyra::VyraLanguage;

// Indexes into the list kpiTiles returns, so the order here must be the order of the tiles. The
// enum is unscoped so that its names can be used as subscripts directly.
enum Tile { temperature, performance, remainingLife, wear, written, powerOn, badSectors, powerCycles };

// Both thresholds belong to the hotter side: 55 is already amber and 68 already red, while 54 and
// 67 still have the tint below. No reading has a grey of its own.
TEST(KpiMetricsPresentationTests, TemperatureIsRedFromTheCriticalThresholdAndAmberFromTheWarningOne) {
    SmartMonitorSettings settings;
    settings.tempWarningCelsius = 55;
    settings.tempCriticalCelsius = 68;
    struct Case {
        std::optional<std::int64_t> celsius;
        vyra::VyraColor tint;
    };
    for (const auto& [celsius, tint] : {
             Case{54, SmartVisualStyle::accent()},
             Case{55, StudioColors::temperatureAmber()},
             Case{67, StudioColors::temperatureAmber()},
             Case{68, StudioColors::alertRed()},
             Case{std::nullopt, vyra::VyraGlassTokens::textSecondary()},
         }) {
        // The -1 stands for a missing reading in the failure message and takes no part in the
        // comparison.
        EXPECT_EQ(temperatureTint(celsius, settings), tint) << celsius.value_or(-1);
    }
    // A warning threshold above the critical one still gives red at the critical reading.
    settings.tempWarningCelsius = 70;
    // The critical threshold has to be tested first: 68 lies below the warning at 70 and would
    // otherwise pass for normal.
    EXPECT_EQ(temperatureTint(68, settings), StudioColors::alertRed());
}

// The unit changes at 365 days and the cap applies from 3650. One day less, 3649 / 365 = 9.997, is
// rounded to 10.0 and still shown as a figure.
TEST(KpiMetricsPresentationTests, RemainingLifeSwitchesFromDaysToYearsAndCapsAtTenYears) {
    struct Case {
        std::optional<std::int64_t> days;
        const char* english;
        const char* turkish;
    };
    for (const auto& [days, english, turkish] : {
             Case{std::nullopt, "—", "—"},
             Case{0, "0 days", "0 gün"},
             Case{364, "364 days", "364 gün"},
             Case{365, "1.0 yrs", "1.0 yıl"},
             Case{3649, "10.0 yrs", "10.0 yıl"},
             Case{3650, "> 10 yrs", "> 10 yıl"},
         }) {
        EXPECT_EQ(remainingLifeText(days, VyraLanguage::en), english);
        EXPECT_EQ(remainingLifeText(days, VyraLanguage::tr), turkish);
    }
}

// The tile says hours, days and years in the interface language's units, as the drive's power-on row does: the
// Turkish "s" (saat) would read as seconds in English.
TEST(KpiMetricsPresentationTests, PowerOnTimeIsInTheUnitsOfTheLanguage) {
    struct Case {
        std::uint64_t hours;
        const char* english;
        const char* turkish;
    };
    // Below a day the hours stand alone. 612 hours are 25 × 24 + 12, so 25 days and 12 hours;
    // 41733 / 24 / 365 is about 4.76, shown as 4.8 years.
    for (const auto& [hours, english, turkish] : {
             Case{5, "5 h", "5 saat"},
             Case{612, "612 h (25d 12h)", "612 s (25g 12s)"},
             Case{41733, "41733 h (4.8 yrs)", "41733 s (4.8 yıl)"},
         }) {
        auto drive = makeDrive("disk4", "Aged");
        drive.powerOnHours = hours;
        EXPECT_EQ(kpiTiles(drive, SmartMonitorSettings(), VyraLanguage::en)[powerOn].value, english);
        EXPECT_EQ(kpiTiles(drive, SmartMonitorSettings(), VyraLanguage::tr)[powerOn].value, turkish);
        // German and every other language take the English units.
        EXPECT_EQ(kpiTiles(drive, SmartMonitorSettings(), VyraLanguage::de)[powerOn].value, english);
    }
}

// The number and order of tiles do not depend on what was read, so the indexes hold for an empty
// report too.
TEST(KpiMetricsPresentationTests, EveryReportHasTheEightTilesWithDashesForMissingReadings) {
    const auto empty = kpiTiles(makeDrive("disk4", "Empty"), SmartMonitorSettings(), VyraLanguage::en);
    ASSERT_EQ(empty.size(), 8u);
    for (const auto tile : {temperature, performance, remainingLife, wear, written, powerOn}) {
        EXPECT_EQ(empty[tile].value, "—") << tile;
    }
    EXPECT_EQ(empty[temperature].tint, vyra::VyraGlassTokens::textSecondary());
    // Missing wear keeps the accent, unlike a missing temperature, which turns grey.
    EXPECT_EQ(empty[wear].tint, SmartVisualStyle::accent());
    // Without the drive's own counters, no sector or cycle count was read: no zero is shown for them.
    EXPECT_EQ(empty[badSectors].value, "—");
    EXPECT_EQ(empty[badSectors].tint, vyra::VyraGlassTokens::textSecondary());
    EXPECT_EQ(empty[powerCycles].value, "—");
    auto counted = makeDrive("disk4", "Counted");
    // The source is what tells a count of zero from a count nobody read: with it set, the
    // untouched sector count becomes a real 0.
    counted.smartSource = SmartTelemetrySource::nativeIOKitNVMe;
    counted.powerCycles = 7;
    const auto read = kpiTiles(counted, SmartMonitorSettings(), VyraLanguage::en);
    EXPECT_EQ(read[badSectors].value, "0");
    EXPECT_EQ(read[badSectors].tint, SmartVisualStyle::accent());
    // The two halves of this tile are filled separately; the shutdown count is still missing here
    // and gets its own dash.
    EXPECT_EQ(read[powerCycles].value, "7 / —");
    EXPECT_EQ(empty[temperature].title, "Temperature");
    EXPECT_EQ(kpiTiles(makeDrive("disk4", "Empty"), SmartMonitorSettings(), VyraLanguage::tr)[powerCycles].title,
              "Güç Döngüsü / Ani Kapanma");
}

// Wear changes its tint between 79 and 80 percent, and a single bad sector is enough for red.
TEST(KpiMetricsPresentationTests, ReadingsAreFormattedAndTintedByTheirThresholds) {
    auto drive = makeDrive("disk4", "Full");
    drive.smartSource = SmartTelemetrySource::smartctlJSON;  // its counters were read
    drive.temperatureCelsius = 41;
    drive.performanceScore = 93;
    drive.wearPercent = 79;
    // Terabytes are decimal: 1.5e12 / 1e12 gives 1.50.
    drive.totalBytesWritten = 1.5e12;
    drive.powerCycles = 120;
    drive.unsafeShutdowns = 3;
    drive.mediaAndBadSectorCount = 1;
    auto tiles = kpiTiles(drive, SmartMonitorSettings(), VyraLanguage::en);
    EXPECT_EQ(tiles[temperature].value, "41 °C");
    EXPECT_EQ(tiles[performance].value, "93%");
    // The same figure of a drive nobody read is no performance.
    auto unread = drive;
    // Just the source differs from the drive above. The score of 93 is still in the report, but
    // with no telemetry behind it the tile shows a dash.
    unread.smartSource = SmartTelemetrySource::diskutilBasic;
    EXPECT_EQ(kpiTiles(unread, SmartMonitorSettings(), VyraLanguage::en)[performance].value, "—");
    EXPECT_EQ(tiles[wear].value, "79%");
    EXPECT_EQ(tiles[wear].tint, SmartVisualStyle::accent());
    EXPECT_EQ(tiles[written].value, "1.50 TB");
    EXPECT_EQ(tiles[powerCycles].value, "120 / 3");
    EXPECT_EQ(tiles[badSectors].value, "1");
    EXPECT_EQ(tiles[badSectors].tint, StudioColors::alertRed());
    drive.wearPercent = 80;
    // Zero bytes written is a reading like any other and is shown as 0.00 TB; the dash is kept for
    // an absent value.
    drive.totalBytesWritten = 0;
    tiles = kpiTiles(drive, SmartMonitorSettings(), VyraLanguage::en);
    EXPECT_EQ(tiles[wear].tint, StudioColors::orange());
    EXPECT_EQ(tiles[written].value, "0.00 TB");
}

// An empty Turkish list stays empty although English entries exist, so no English advice turns up
// in a Turkish window. Equal entries are not merged.
TEST(KpiMetricsPresentationTests, RecommendationsFollowTheLanguageWithoutFallingBackAndKeepDuplicates) {
    auto drive = makeDrive("disk4", "Drive");
    drive.recommendationsEN = {"Back up.", "Back up."};
    EXPECT_TRUE(shownRecommendations(drive, VyraLanguage::tr).empty());
    EXPECT_EQ(shownRecommendations(drive, VyraLanguage::de).size(), 2u);
}

// The threshold is optional beside a value, but a threshold without a value gives no line at all.
TEST(SmartAttributesPresentationTests, TheDetailLineNeedsANormalizedValue) {
    SmartAttributeItem item;
    item.normalizedValue = 100;
    item.threshold = 10;
    EXPECT_EQ(attributeDetailLine(item), "Val 100 / Thr 10");
    item.threshold.reset();
    EXPECT_EQ(attributeDetailLine(item), "Val 100");
    item.normalizedValue.reset();
    item.threshold = 10;
    EXPECT_EQ(attributeDetailLine(item), std::nullopt);
}

// Advisory is highlighted just like warning and critical. The badge function takes no language, so
// its words are the same in every interface.
TEST(SmartAttributesPresentationTests, EveryRowButAnOkOneIsHighlightedAndBadgesStayEnglish) {
    struct Case {
        SmartAttributeSeverity severity;
        const char* badge;
        bool highlighted;
    };
    for (const auto& [severity, badge, highlighted] : {
             Case{SmartAttributeSeverity::ok, "OK", false},
             Case{SmartAttributeSeverity::advisory, "ADVISORY", true},
             Case{SmartAttributeSeverity::warning, "WARNING", true},
             Case{SmartAttributeSeverity::critical, "CRITICAL", true},
         }) {
        EXPECT_EQ(severityBadgeText(severity), badge);
        EXPECT_EQ(isHighlightedSeverity(severity), highlighted) << badge;
    }
}

TEST(SmartAttributesPresentationTests, HeadingAndEmptyTextsTellAFilteredListFromADriveWithoutAttributes) {
    EXPECT_EQ(attributesHeading(0, VyraLanguage::en), "S.M.A.R.T. Attributes Inspector (0)");
    EXPECT_EQ(attributesHeading(12, VyraLanguage::tr), "S.M.A.R.T. Öznitelik Denetçisi (12)");
    // The flag says whether a filter is active: an empty list then means no match, and otherwise
    // that the controller reported nothing.
    EXPECT_EQ(attributesEmptyText(true, VyraLanguage::en), "No attributes match your current filter.");
    EXPECT_EQ(attributesEmptyText(false, VyraLanguage::en),
              "No raw S.M.A.R.T. attributes exposed by this controller. Use Surface Scan to verify media health.");
    SmartAttributeItem item;
    item.nameEN = "Reallocated Sectors";
    item.nameTR = "Yeniden Atanan Sektörler";
    item.explanationTR = "Açıklama";
    EXPECT_EQ(attributeName(item, VyraLanguage::tr), "Yeniden Atanan Sektörler");
    // German has no name of its own in the item and takes the English one.
    EXPECT_EQ(attributeName(item, VyraLanguage::de), "Reallocated Sectors");
    EXPECT_EQ(attributeExplanation(item, VyraLanguage::tr), "Açıklama");
}

}  // namespace
}  // namespace drevon::app::testing
