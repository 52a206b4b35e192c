/*
 * Tests how NVMe telemetry becomes a diagnostic report: scores, grade, attribute rows, early
 * warnings and advice in two languages. Cases start from a clean drive, change a few fields,
 * evaluate, then look up rows by id and compare the alert ids in order. Health starts at 100 minus
 * the percentage used and loses points per finding; performance starts at 100 and has deductions
 * of its own. As the clean drive is 3 % used, many expected health values are 97 minus the cost of
 * the finding under test. Thresholds come from the settings, which are the defaults unless a case
 * passes its own.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"

namespace {

using namespace drevon;
using Severity = SmartAttributeSeverity;

// 3 % used, spare 100 / 10, no media errors, 40 °C, 2,000 hours, 5 TB written.
NVMeExtendedTelemetry cleanDrive() {
    // Starts from the shared sample and overrides it by field writes, so fields not set here keep
    // the sample's values. A new scoring rule that reads another field may need that field set
    // here too, or the clean drive stops being clean.
    NVMeExtendedTelemetry nvme = samples::nvmeTelemetry();
    nvme.criticalWarning.rawMask = 0;
    nvme.compositeTempCelsius = 40;
    nvme.sensorTempsCelsius = {40, 47};
    nvme.availableSparePercent = 100;
    nvme.availableSpareThreshold = 10;
    nvme.percentageUsed = 3;
    nvme.totalBytesWritten = 5e12;
    nvme.powerOnHours = 2000;
    nvme.mediaErrors = 0;
    nvme.unsafeShutdowns = 42;
    nvme.errorLogEntries = 0;
    nvme.warningTempMinutes = 0;
    nvme.criticalTempMinutes = 0;
    nvme.thermalMgmtTemp1Count = 0;
    return nvme;
}

// Keeps disk, status text and TRIM support fixed, so differences between reports come from the
// telemetry and settings alone.
DriveDiagnosticReport evaluate(const NVMeExtendedTelemetry& nvme, const SmartMonitorSettings& settings = {}) {
    return SmartDiagnosticsEngine::evaluateNVMeReport(samples::internalDisk(), nvme, "Verified", true, settings);
}

// Returns a reference into the report, so the report must outlive it; do not keep the result of a
// call made on a temporary. A missing row throws, which fails the test with the id in the message.
const SmartAttributeItem& row(const DriveDiagnosticReport& report, const std::string& id) {
    for (const auto& item : report.attributes) {
        if (item.id == id) return item;
    }
    throw std::runtime_error("no row " + id);
}

// Keeps the report's order, so comparisons check the order of alerts as well as which ones were
// raised.
std::vector<std::string> alertIDs(const DriveDiagnosticReport& report) {
    std::vector<std::string> ids;
    for (const auto& alert : report.earlyFailureWarnings) ids.push_back(alert.id);
    return ids;
}

TEST(NVMeHealthEvaluation, CleanDriveIsExcellentWithElevenRowsAndHealthyAdvice) {
    const auto report = evaluate(cleanDrive());

    // 100 minus the 3 % used, with no other deduction.
    EXPECT_EQ(report.healthScore, 97);
    EXPECT_EQ(report.performanceScore, 100);
    EXPECT_EQ(report.healthGrade, DriveHealthGrade::excellent);
    EXPECT_TRUE(report.earlyFailureWarnings.empty());

    std::vector<std::string> codes;
    for (const auto& item : report.attributes) codes.push_back(item.code);
    // The order is part of the check. The thermal history row is missing because a drive without
    // such history does not get one.
    EXPECT_EQ(codes, (std::vector<std::string>{"NVMe-00", "NVMe-05", "NVMe-03", "NVMe-14", "NVMe-01", "NVMe-07",
                                               "NVMe-06", "NVMe-12", "NVMe-11", "NVMe-13", "NVMe-15"}));
    for (const auto& item : report.attributes) {
        EXPECT_EQ(item.severity, Severity::ok) << item.id;
        // Numeric attribute ids and worst values belong to ATA SMART tables; NVMe rows leave both
        // empty.
        EXPECT_FALSE(item.attributeID.has_value()) << item.id;
        EXPECT_FALSE(item.worstValue.has_value()) << item.id;
    }
    EXPECT_EQ(row(report, "nvme-00").formattedValue, "0x00 (Clean)");
    EXPECT_EQ(row(report, "nvme-00").normalizedValue, 100);
    // Normalised as the life left, 100 − 3, while the threshold refers to the percentage used.
    EXPECT_EQ(row(report, "nvme-wear").normalizedValue, 97);
    EXPECT_EQ(row(report, "nvme-wear").threshold, 100);
    EXPECT_EQ(row(report, "nvme-spare").formattedValue, "100% (Min 10%)");
    EXPECT_EQ(row(report, "nvme-temp").formattedValue, "40 °C (Sensörler: 40°C, 47°C)");
    EXPECT_FALSE(row(report, "nvme-temp").isPreFail);
    EXPECT_EQ(row(report, "nvme-tbw").rawValue, 5'000'000'000'000u);
    EXPECT_EQ(row(report, "nvme-tbw").formattedValue, "5.00 TB");
    // 2,000 hours are 83 days of 24 hours plus 8 hours; in this Turkish text "s" marks hours and
    // "g" days.
    EXPECT_EQ(row(report, "nvme-poh").formattedValue, "2000 s (83g 8s)");

    EXPECT_EQ(report.recommendationsEN, (std::vector<std::string>{
                                            "NVMe SSD telemetry is healthy with zero uncorrectable media errors and "
                                            "100% spare flash capacity."}));
    EXPECT_EQ(report.recommendationsTR, (std::vector<std::string>{
                                            "NVMe SSD telemetrisi sağlıklı: düzeltilemeyen medya hatası sıfır ve "
                                            "kullanılabilir yedek blok oranı %100."}));

    EXPECT_EQ(report.id, "disk0");
    EXPECT_EQ(report.mediumKind, DriveMediumKind::nvmeSSD);
    EXPECT_EQ(report.smartSource, SmartTelemetrySource::nativeIOKitNVMe);
    EXPECT_EQ(report.smartStatusRaw, "Verified");
    EXPECT_EQ(report.trimSupported, true);
    // Compares with a newly built clean drive, so the shared sample has to return the same values
    // on every call.
    EXPECT_EQ(report.nvmeTelemetry, cleanDrive());
    EXPECT_EQ(report.wearPercent, 3);
    EXPECT_EQ(report.temperatureCelsius, 40);
    EXPECT_EQ(report.mediaAndBadSectorCount, 0u);
    EXPECT_EQ(report.estimatedRemainingDays, 2694);  // 83.33 days ÷ 3 × 97
    ASSERT_TRUE(report.estimatedDailyWriteGB.has_value());
    // 5e12 bytes are 5,000 GB, spread over 83.33 powered-on days.
    EXPECT_DOUBLE_EQ(*report.estimatedDailyWriteGB, 60.0);
}

TEST(NVMeHealthEvaluation, CriticalWarningByteCostsFortyAndRaisesTheAlert) {
    auto nvme = cleanDrive();
    // With no wear health starts at 100, which leaves the 40-point cost alone visible: 60.
    // Performance loses 30 for the same byte.
    nvme.percentageUsed = 0;
    nvme.criticalWarning.rawMask = 0x04;
    const auto report = evaluate(nvme);

    EXPECT_EQ(report.healthScore, 60);
    EXPECT_EQ(report.performanceScore, 70);
    EXPECT_EQ(report.healthGrade, DriveHealthGrade::warning);
    EXPECT_EQ(row(report, "nvme-00").formattedValue, "0x04 (ALERT)");
    EXPECT_EQ(row(report, "nvme-00").normalizedValue, 0);
    EXPECT_EQ(row(report, "nvme-00").severity, Severity::critical);

    ASSERT_EQ(alertIDs(report), std::vector<std::string>{"nvme-critical-warning"});
    const auto& alert = report.earlyFailureWarnings.front();
    EXPECT_EQ(alert.titleEN, "NVMe Critical Hardware Warning Active (0x04)");
    EXPECT_EQ(alert.titleTR, "NVMe Kritik Donanım Uyarısı Aktif (0x04)");
    EXPECT_EQ(alert.detailEN, "NVM subsystem reliability degraded due to media/internal errors");
    EXPECT_TRUE(alert.suggestPelorin);
    // The healthy sentence only stands when nothing was found.
    EXPECT_TRUE(report.recommendationsEN.size() == report.recommendationsTR.size());
    // An active finding must also keep the all-is-well sentence out of the advice.
    for (const auto& text : report.recommendationsEN) EXPECT_EQ(text.find("healthy"), std::string::npos);
}

TEST(NVMeHealthEvaluation, CriticalWarningWithSeveralFlagsJoinsTheirTexts) {
    auto nvme = cleanDrive();
    // 0x1A sets bits 1, 3 and 4. Their texts are joined with "; " in bit order, and the title
    // prints the byte as two upper-case hex digits.
    nvme.criticalWarning.rawMask = 0x1A;
    const auto report = evaluate(nvme);
    EXPECT_EQ(report.earlyFailureWarnings.front().titleEN, "NVMe Critical Hardware Warning Active (0x1A)");
    EXPECT_EQ(report.earlyFailureWarnings.front().detailTR,
              "Disk sıcaklığı kritik sınırı aştı; Disk acil Salt-Okunur (Read-Only) koruma moduna geçti; Geçici "
              "bellek yedekleme devresi arızalandı");
}

TEST(NVMeHealthEvaluation, WearSeverityAndAlertFollowPercentageUsed) {
    struct Case {
        std::int64_t used;
        Severity rowSeverity;
        bool alert;
        bool suggestPelorin;
    };
    // The row and the alert have separate steps. The row turns advisory at 60, is a warning at 80
    // and critical at 95, while the alert starts at 90 and takes over the row's severity. The
    // suggestion flag follows only at 98, hence the pairs 89/90 and 97/98.
    for (const auto& c : {Case{59, Severity::ok, false, false}, Case{60, Severity::advisory, false, false},
                          Case{80, Severity::warning, false, false}, Case{85, Severity::warning, false, false},
                          Case{89, Severity::warning, false, false}, Case{90, Severity::warning, true, false},
                          Case{95, Severity::critical, true, false}, Case{97, Severity::critical, true, false},
                          Case{98, Severity::critical, true, true}}) {
        auto nvme = cleanDrive();
        nvme.percentageUsed = c.used;
        const auto report = evaluate(nvme);
        EXPECT_EQ(row(report, "nvme-wear").severity, c.rowSeverity) << c.used;
        // At 90 % used health is 10 even though an alert is raised: wear is already in the
        // starting value and is not charged twice.
        EXPECT_EQ(report.healthScore, 100 - c.used) << "wear costs nothing beyond the starting value";
        ASSERT_EQ(report.earlyFailureWarnings.size(), c.alert ? 1u : 0u) << c.used;
        if (c.alert) {
            const auto& alert = report.earlyFailureWarnings.front();
            EXPECT_EQ(alert.severity, c.rowSeverity) << c.used;
            EXPECT_EQ(alert.suggestPelorin, c.suggestPelorin) << c.used;
            EXPECT_EQ(alert.titleEN, fmt::format("SSD Flash Endurance Nearly Exhausted ({}% Used)", c.used));
            EXPECT_EQ(alert.titleTR, fmt::format("SSD Flash Yazma Ömrü Tükenmek Üzere (%{} Kullanıldı)", c.used));
        }
    }
}

TEST(NVMeHealthEvaluation, SpareBelowThresholdIsCriticalAndNearItIsAWarning) {
    struct Case {
        std::int64_t spare;
        std::int64_t threshold;
        std::int64_t health;
        Severity severity;
        bool alert;
    };
    // Falling below the threshold costs 30 (97 to 67) and raises an alert; being at or near it
    // costs 10 (97 to 87) and only colours the row. With a threshold of 10, a spare of 20 is still
    // near and 21 is not. A full spare of 100 stays ok even when the threshold is 100 as well.
    for (const auto& c : {Case{9, 10, 67, Severity::critical, true}, Case{10, 10, 87, Severity::warning, false},
                          Case{20, 10, 87, Severity::warning, false}, Case{21, 10, 97, Severity::ok, false},
                          Case{100, 100, 97, Severity::ok, false}}) {
        auto nvme = cleanDrive();
        nvme.availableSparePercent = c.spare;
        nvme.availableSpareThreshold = c.threshold;
        const auto report = evaluate(nvme);
        EXPECT_EQ(report.healthScore, c.health) << c.spare;
        EXPECT_EQ(row(report, "nvme-spare").severity, c.severity) << c.spare;
        EXPECT_EQ(row(report, "nvme-spare").normalizedValue, c.spare);
        EXPECT_EQ(row(report, "nvme-spare").threshold, c.threshold);
        EXPECT_EQ(alertIDs(report), c.alert ? std::vector<std::string>{"nvme-spare-low"} : std::vector<std::string>{});
    }
    auto nvme = cleanDrive();
    nvme.availableSparePercent = 9;
    const auto alert = evaluate(nvme).earlyFailureWarnings.front();
    EXPECT_EQ(alert.titleEN, "Available Spare Blocks Below Threshold (9%)");
    // The detail text quotes the drive's threshold, 10, whereas the title quotes the current
    // spare, 9.
    EXPECT_EQ(alert.detailTR, "Çok fazla bozuk flash bloğu devre dışı bırakıldığı için yedek havuzu %10 eşiğine indi.");
}

TEST(NVMeHealthEvaluation, MediaErrorsCostTwelveEachUpToFortyFive) {
    // Three errors cost 36 and leave 61. Four would cost 48 but stop at 45, leaving 52, and the
    // largest 64-bit count gives the same. Performance loses a flat 25 however many errors there
    // are.
    for (const auto& [errors, health] : std::vector<std::pair<std::uint64_t, std::int64_t>>{
             {1, 85}, {3, 61}, {4, 52}, {std::numeric_limits<std::uint64_t>::max(), 52}}) {
        auto nvme = cleanDrive();
        nvme.mediaErrors = errors;
        const auto report = evaluate(nvme);
        EXPECT_EQ(report.healthScore, health) << errors;
        EXPECT_EQ(report.performanceScore, 75) << errors;
        EXPECT_EQ(report.mediaAndBadSectorCount, errors);
        EXPECT_EQ(row(report, "nvme-media").severity, Severity::critical);
        EXPECT_EQ(alertIDs(report), std::vector<std::string>{"nvme-media-errors"});
        EXPECT_EQ(report.earlyFailureWarnings.front().titleEN,
                  fmt::format("Unrecovered Media & Data Integrity Errors ({})", errors));
    }
}

TEST(NVMeHealthEvaluation, TemperatureAtTheThresholds) {
    // Warning at 55, critical at 68. Both limits are inclusive, as the two temperatures tested are
    // exactly these values.
    const SmartMonitorSettings settings(55, 68, 80, false, 15, false, false, true);
    auto nvme = cleanDrive();
    nvme.compositeTempCelsius = 55;
    auto report = evaluate(nvme, settings);
    // Reaching the warning limit costs 8 points of performance but no health, and raises no alert.
    EXPECT_EQ(report.healthScore, 97);
    EXPECT_EQ(report.performanceScore, 92);
    EXPECT_EQ(row(report, "nvme-temp").severity, Severity::warning);
    EXPECT_TRUE(report.earlyFailureWarnings.empty());

    nvme.compositeTempCelsius = 68;
    report = evaluate(nvme, settings);
    // Reaching the critical limit costs 12 health (97 − 12) and brings performance to 80.
    EXPECT_EQ(report.healthScore, 85);
    EXPECT_EQ(report.performanceScore, 80);
    EXPECT_EQ(row(report, "nvme-temp").severity, Severity::critical);
    ASSERT_EQ(alertIDs(report), std::vector<std::string>{"nvme-overheat"});
    EXPECT_EQ(report.earlyFailureWarnings.front().titleEN, "Drive Overheating (68°C)");
    EXPECT_FALSE(report.earlyFailureWarnings.front().suggestPelorin);
    EXPECT_EQ(report.earlyFailureWarnings.front().detailEN,
              "Current temperature exceeds your critical alert threshold (68°C), causing thermal throttling and "
              "accelerated NAND wear.");
}

TEST(NVMeHealthEvaluation, HealthIsClampedAndGradedAfterAllDeductions) {
    auto nvme = cleanDrive();
    // Only the warning bit for low spare is set; the spare itself is still 100 %. The spare alert
    // works from the percentages, so it is absent from the list below.
    nvme.criticalWarning.rawMask = 0x01;
    nvme.percentageUsed = 100;
    auto report = evaluate(nvme);
    // 100 − 100 − 40 would be −40. The grade follows the clamped 0.
    EXPECT_EQ(report.healthScore, 0);
    EXPECT_EQ(report.healthGrade, DriveHealthGrade::failing);
    EXPECT_EQ(alertIDs(report), (std::vector<std::string>{"nvme-critical-warning", "nvme-wear-high"}));
    // The backup advice names this system's tools, not a macOS-only one.
    EXPECT_EQ(report.earlyFailureWarnings[1].actionEN,
              "Keep regular backups (your distribution's backup tool / an external drive) and avoid excessive "
              "swap/cache writes.");
    EXPECT_EQ(report.earlyFailureWarnings[1].actionTR,
              "Düzenli yedek alın (dağıtımınızın yedekleme aracı / harici disk) ve gereksiz büyük yazma/swap "
              "yüklerini azaltın.");

    // 100 − 45 − 30 − 12 − 12 leaves exactly 1.
    nvme = cleanDrive();
    nvme.percentageUsed = 45;
    nvme.availableSparePercent = 5;
    nvme.mediaErrors = 1;
    nvme.compositeTempCelsius = 70;
    report = evaluate(nvme);
    EXPECT_EQ(report.healthScore, 1);
    // A score of 1 is still graded critical; the 0 above was graded failing.
    EXPECT_EQ(report.healthGrade, DriveHealthGrade::critical);
    // 100 − 25 for the media error − 20 for the heat; the low spare costs no performance.
    EXPECT_EQ(report.performanceScore, 55);
    EXPECT_EQ(alertIDs(report), (std::vector<std::string>{"nvme-spare-low", "nvme-media-errors", "nvme-overheat"}));

    nvme.percentageUsed = 255;
    report = evaluate(nvme);
    EXPECT_EQ(report.healthScore, 0);
    // 100 − 255 is held at 0 instead of going negative.
    EXPECT_EQ(row(report, "nvme-wear").normalizedValue, 0);
    EXPECT_EQ(row(report, "nvme-wear").severity, Severity::critical);
}

TEST(NVMeHealthEvaluation, ThermalHistoryRowAppearsOnlyWithThrottleHistory) {
    auto nvme = cleanDrive();
    // A throttle count is enough to add the row. Its raw value stays 0 because that is the sum of
    // the warning and critical minutes, not the count.
    nvme.thermalMgmtTemp1Count = 3;
    auto report = evaluate(nvme);
    ASSERT_EQ(report.attributes.size(), 12u);
    EXPECT_EQ(report.attributes.back().id, "nvme-thermal-hist");
    EXPECT_EQ(report.attributes.back().rawValue, 0u);
    EXPECT_EQ(report.attributes.back().formattedValue, "Warn 0m / Crit 0m / T1 3×");
    EXPECT_EQ(report.attributes.back().severity, Severity::advisory);

    nvme.warningTempMinutes = std::numeric_limits<std::uint32_t>::max();
    nvme.criticalTempMinutes = std::numeric_limits<std::uint32_t>::max();
    report = evaluate(nvme);
    // The sum of two full 32-bit counters needs 64 bits; the ull suffix keeps the expected value
    // from wrapping as well.
    EXPECT_EQ(report.attributes.back().rawValue, 2ull * std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(report.attributes.back().severity, Severity::warning);
}

TEST(NVMeHealthEvaluation, CounterRowsTurnAdvisoryPastTheirLimits) {
    auto nvme = cleanDrive();
    // The two limits are not alike: unsafe shutdowns turn advisory on reaching 100, error log
    // entries only once they exceed 50.
    nvme.unsafeShutdowns = 99;
    nvme.errorLogEntries = 50;
    auto report = evaluate(nvme);
    EXPECT_EQ(row(report, "nvme-unsafe").severity, Severity::ok);
    EXPECT_EQ(row(report, "nvme-errlog").severity, Severity::ok);
    nvme.unsafeShutdowns = 100;
    nvme.errorLogEntries = 51;
    report = evaluate(nvme);
    EXPECT_EQ(row(report, "nvme-unsafe").severity, Severity::advisory);
    EXPECT_EQ(row(report, "nvme-errlog").severity, Severity::advisory);
}

TEST(NVMeHealthEvaluation, AdviceOnHeavyWritesAndLowHealth) {
    auto nvme = cleanDrive();
    nvme.totalBytesWritten = 20e12;  // 240 GB per day over 83.3 days
    nvme.mediaErrors = 2;
    const auto report = evaluate(nvme);
    // 97 − 2 × 12 = 73, under the default health threshold of 80, so the backup advice joins the
    // write advice, after it.
    EXPECT_EQ(report.healthScore, 73);
    EXPECT_EQ(report.recommendationsEN,
              (std::vector<std::string>{
                  "High daily write intensity (~240 GB/day). Check heavy swap/VM workloads to extend SSD longevity.",
                  "Health score (73%) is below your warning threshold (80%). Maintain a fresh backup."}));
    EXPECT_EQ(report.recommendationsTR,
              (std::vector<std::string>{"Yüksek günlük yazma yoğunluğu (~240 GB/gün). SSD ömrünü uzatmak için yoğun "
                                        "swap/sanal makine yazımlarını kontrol edin.",
                                        "Sağlık puanı (%73) uyarı eşiğinizin (%80) altında. Güncel yedek bulundurun."}));
}

TEST(NVMeHealthEvaluation, HeavyWriteAdviceOnlyAboveOneHundredFiftyGigabytesADay) {
    struct Case {
        double terabytesWritten;  // over 100 powered-on days
        bool advised;
    };
    // Over 100 days these totals are 120, 150 and 151 GB a day, so exactly 150 is not yet advised.
    for (const auto& c : {Case{12, false}, Case{15, false}, Case{15.1, true}}) {
        auto nvme = cleanDrive();
        nvme.powerOnHours = 2400;
        nvme.totalBytesWritten = c.terabytesWritten * 1e12;
        const auto report = evaluate(nvme);
        // Matches by the opening words, since the rest of the sentence contains the computed
        // amount.
        const bool advised = std::any_of(report.recommendationsEN.begin(), report.recommendationsEN.end(),
                                         [](const std::string& text) { return text.starts_with("High daily write"); });
        EXPECT_EQ(advised, c.advised) << c.terabytesWritten;
    }
}

TEST(NVMeHealthEvaluation, ByteTotalsBeyondTheCounterRangeStillGiveRows) {
    auto nvme = cleanDrive();
    // Set as fields, so the constructor's range check does not apply and the evaluation has to
    // cope. Converting an out-of-range or NaN double to an integer is undefined in C++, so the row
    // values must be limited before the cast: too large gives the 64-bit maximum, NaN gives 0.
    nvme.totalBytesWritten = 1e30;
    nvme.totalBytesRead = std::numeric_limits<double>::quiet_NaN();
    const auto report = evaluate(nvme);
    EXPECT_EQ(row(report, "nvme-tbw").rawValue, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(row(report, "nvme-tbr").rawValue, 0u);
}

}  // namespace
