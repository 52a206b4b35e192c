/*
 * Checks what a drive report answers about itself and how it is written to JSON and read back. The
 * first tests alter sample reports and ask for the name, the risk, the mounted volume and the
 * number of bad rows. The others encode a report, look at single keys in the parsed text and
 * decode it again, expecting an equal report. The rule behind many of them is that a value nobody
 * read must not look like a measurement, so it is left out or written as null. The last test holds
 * that one unreadable part is enough to refuse the report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::DriveDiagnosticReport;
using drevon::DriveHealthGrade;
using drevon::SmartAttributeSeverity;

// These 18 keys disappear when their value is absent. A new optional field belongs here and in the
// key count of 37 used by two tests below.
const char* const optionalKeys[] = {
    "trimSupported",      "healthScore",     "performanceScore", "temperatureCelsius",     "wearPercent",
    "totalBytesWritten",  "totalBytesRead",  "powerOnHours",     "powerCycles",            "unsafeShutdowns",
    "estimatedRemainingDays", "estimatedDailyWriteGB", "nvmeTelemetry", "kernelTelemetry", "loggedKernelErrors", "usbBridge",
    "partitionHealth",    "hardwareCapabilities"};

TEST(DriveDiagnosticReport, DisplayNamePrefersTheNVMeModel) {
    auto report = samples::fullReport();
    EXPECT_EQ(report.displayName(), "APPLE SSD AP1024Z");
    report.nvmeTelemetry->modelName = " Custom ";
    EXPECT_EQ(report.displayName(), " Custom ");  // used as reported
    // An empty model name counts as none, so the name of the physical disk is used, as it is when
    // the telemetry is missing altogether.
    report.nvmeTelemetry->modelName.clear();
    EXPECT_EQ(report.displayName(), "APPLE SSD AP1024Z Media");
    report.nvmeTelemetry.reset();
    EXPECT_EQ(report.displayName(), "APPLE SSD AP1024Z Media");
}

TEST(DriveDiagnosticReport, CriticalRiskFromGradeOrCriticalAlert) {
    struct Case {
        DriveHealthGrade grade;
        std::vector<SmartAttributeSeverity> alerts;
        bool expected;
    };
    // In the first case the critical alert comes after a mere warning, so looking at the first
    // alert is not enough. The failing and critical grades need no alert, and an unknown grade
    // alone is no risk.
    const Case cases[] = {
        {DriveHealthGrade::warning, {SmartAttributeSeverity::warning, SmartAttributeSeverity::critical}, true},
        {DriveHealthGrade::warning, {SmartAttributeSeverity::warning}, false},
        {DriveHealthGrade::failing, {}, true},
        {DriveHealthGrade::critical, {}, true},
        {DriveHealthGrade::unknown, {}, false},
    };
    for (const auto& c : cases) {
        auto report = samples::bareReport();
        report.healthGrade = c.grade;
        for (const auto severity : c.alerts) report.earlyFailureWarnings.push_back(samples::alert(severity));
        EXPECT_EQ(report.hasCriticalRisk(), c.expected) << rawValue(c.grade) << " with " << c.alerts.size();
    }
}

TEST(DriveDiagnosticReport, FirstMountedVolumeNeedsAMountPoint) {
    auto report = samples::fullReport();
    const auto base = report.physicalDisk.volumes.front();
    // Four copies of one mounted volume, so that they differ just in the id and in what is taken
    // away below.
    auto unmounted = base, markedOnly = base, first = base, second = base;
    unmounted.id = "disk3s1";
    unmounted.isMounted = false;
    markedOnly.id = "disk3s2";
    markedOnly.mountPoint.reset();
    first.id = "disk3s3";
    second.id = "disk3s4";
    // The two unfit volumes stand in front: one is not mounted, the other is marked as mounted but
    // has no mount point. Of the two that qualify, the earlier one must win.
    report.physicalDisk.volumes = {unmounted, markedOnly, first, second};
    ASSERT_TRUE(report.firstMountedVolume());
    EXPECT_EQ(report.firstMountedVolume()->id, "disk3s3");

    report.physicalDisk.volumes.clear();
    EXPECT_FALSE(report.firstMountedVolume());
}

TEST(DriveDiagnosticReport, CountsWarningAndCriticalRowsOnly) {
    auto report = samples::bareReport();
    for (const auto severity : {SmartAttributeSeverity::ok, SmartAttributeSeverity::advisory,
                                SmartAttributeSeverity::warning, SmartAttributeSeverity::critical,
                                SmartAttributeSeverity::warning}) {
        report.attributes.push_back(samples::ataAttribute(severity));
    }
    // Two warnings and one critical row make 3; the ok and advisory rows do not count.
    EXPECT_EQ(report.warningOrCriticalAttributeCount(), 3);
}

TEST(DriveDiagnosticReport, FullReportRoundTripsWithEverySection) {
    auto report = samples::fullReport();
    // The largest counter has no exact form as a double, so it comes back equal only if it is
    // written and read as an integer.
    report.reallocatedSectorCount = std::numeric_limits<std::uint64_t>::max();
    report.sampledAt += std::chrono::milliseconds(750);  // ISO-8601 keeps whole seconds

    const auto text = host::encodeJson(report);
    const auto json = host::parseJson(text);
    // Its fields and the two it writes beside them: whether the health is an estimate on nothing read, and the
    // source's label on this system.
    EXPECT_EQ(json.size(), 37u);
    EXPECT_EQ(json["healthEstimatedWithNothingRead"], false);
    EXPECT_EQ(json["smartSourceLabel"], "IOKit NVMe Log 0x02");
    // Enumerations are written as their raw values, some of them readable labels and others, like
    // the link speed, numbers.
    EXPECT_EQ(json["mediumKind"], "NVMe SSD");
    EXPECT_EQ(json["smartSource"], "IOKit NVMe Log 0x02");
    EXPECT_EQ(json["physicalDisk"]["busProtocol"], "Apple NVMe");
    EXPECT_EQ(json["usbBridge"]["linkSpeed"], 4);
    EXPECT_EQ(json["sampledAt"], "2026-12-14T04:27:34Z");

    auto expected = report;
    // The added 750 ms are cut off on writing, so 04:27:34.750 reads back as 04:27:34, and the
    // expected report has to lose them too.
    expected.sampledAt -= std::chrono::milliseconds(750);
    EXPECT_EQ(host::decodeJson<DriveDiagnosticReport>(text), expected);
}

TEST(DriveDiagnosticReport, AbsentSectionsAreOmittedAndNullReadsAsAbsent) {
    const auto report = samples::bareReport();
    const auto text = host::encodeJson(report);
    auto json = host::parseJson(text);
    for (const char* key : optionalKeys) EXPECT_FALSE(json.contains(key)) << key;
    // 37 - 18 = 19 keys remain; they are written even for a bare report.
    EXPECT_EQ(json.size(), 37u - std::size(optionalKeys));
    EXPECT_EQ(host::decodeJson<DriveDiagnosticReport>(text), report);

    // Another writer may spell out a missing value as null, which must read the same as a missing
    // key.
    for (const char* key : optionalKeys) json[key] = nullptr;
    EXPECT_EQ(host::decodeJson<DriveDiagnosticReport>(json.dump()), report);
}

// A drive whose own counters were not read has no sector or CRC counts: null, not 0. A count above 0 came from
// somewhere (a scan, the kernel) and stays.
TEST(DriveDiagnosticReport, CountsNobodyReadAreWrittenAsNull) {
    // The bad sector count must stay first: the scan case skips it with begin() + 1 to name the
    // three counters that are still null.
    const std::vector<std::string> counters{"mediaAndBadSectorCount", "pendingSectorCount", "reallocatedSectorCount",
                                            "crcInterfaceErrorCount"};
    auto unread = samples::bareReport();
    auto scanned = unread;
    // The source still says that nothing was read, so just this counter is written as a number, 3,
    // and the other three stay null.
    scanned.mediaAndBadSectorCount = 3;
    auto counted = unread;
    // With a source that reads counters, a 0 is a real measurement and is written as 0.
    counted.smartSource = drevon::SmartTelemetrySource::smartctlJSON;
    struct Case {
        const char* what;
        DriveDiagnosticReport report;
        std::vector<std::string> nullKeys;
    };
    const Case cases[] = {
        {"nothing read", unread, counters},
        {"bad sectors found by a scan", scanned, {counters.begin() + 1, counters.end()}},
        {"counters read", counted, {}},
    };
    for (const auto& c : cases) {
        const auto text = host::encodeJson(c.report);
        const auto json = host::parseJson(text);
        for (const auto& key : counters) {
            const bool unreadKey = std::find(c.nullKeys.begin(), c.nullKeys.end(), key) != c.nullKeys.end();
            // The key has to be there even when the value is null, unlike the optional keys above,
            // which are left out.
            ASSERT_TRUE(json.contains(key)) << c.what << ": " << key;
            EXPECT_EQ(json.at(key).is_null(), unreadKey) << c.what << ": " << key;
        }
        // Reading turns the null back into the 0 held in memory, so the report survives the round
        // trip.
        EXPECT_EQ(host::decodeJson<DriveDiagnosticReport>(text), c.report) << c.what;
    }

    // A row whose counter the driver does not keep has neither a raw value nor a verdict.
    auto rows = samples::bareReport();
    auto kept = samples::ataAttribute(SmartAttributeSeverity::ok);
    kept.rawValue = 0;
    auto unkept = kept;
    // The two rows differ in this text alone, so the text is what marks a counter as not kept; the
    // raw value 0 and the ok severity cannot tell them apart.
    unkept.formattedValue = drevon::kCountersNotReportedEN;
    rows.attributes = {kept, unkept};
    const auto text = host::encodeJson(rows);
    const auto attributes = host::parseJson(text).at("attributes");
    EXPECT_EQ(attributes[0].at("rawValue"), 0);
    EXPECT_EQ(attributes[0].at("severity"), "ok");
    EXPECT_TRUE(attributes[1].at("rawValue").is_null());
    EXPECT_TRUE(attributes[1].at("severity").is_null());
    // The nulls of the second row are read back as its raw value 0 and severity ok.
    EXPECT_EQ(host::decodeJson<DriveDiagnosticReport>(text), rows);
}

// A health score of nothing read is an estimate: its grade is written as the grade's own "unknown", and neither a
// history nor a baseline keeps it as the drive's health.
TEST(DriveDiagnosticReport, AnEstimateOfNothingReadHasNoGradeAndIsNoMeasurement) {
    auto estimate = samples::bareReport();
    estimate.healthScore = 96;
    estimate.healthGrade = drevon::DriveHealthGrade::excellent;
    ASSERT_TRUE(estimate.healthRestsOnNothingRead());
    // Changing the source alone turns the estimate into a measurement; score and grade stay the
    // same.
    auto measured = estimate;
    measured.smartSource = drevon::SmartTelemetrySource::smartctlJSON;
    // For the estimate, the grade excellent held in memory is written as "unknown" and the score
    // 96 is withheld; for the measured report both pass through.
    for (const auto& [report, grade, kept] : {std::tuple{estimate, "unknown", std::optional<std::int64_t>()},
                                              std::tuple{measured, "excellent", std::optional<std::int64_t>(96)}}) {
        EXPECT_EQ(host::parseJson(host::encodeJson(report)).at("healthGrade"), grade);
        EXPECT_EQ(report.measuredHealthScore(), kept);
        // The capture time plays no part here, so an empty one will do.
        EXPECT_EQ(drevon::DriveBaselineSnapshot::capture(report, {}).healthScore, kept);
    }
}

// A row read only in part keeps its value, but has no verdict: its severity is written as null.
TEST(DriveDiagnosticReport, ARowReadOnlyInPartHasNoVerdict) {
    auto report = samples::bareReport();
    auto geometry = samples::ataAttribute(SmartAttributeSeverity::ok);
    geometry.rawValue = 512;
    // The text names the part that could not be read, while the severity in memory remains ok.
    geometry.formattedValue = "512 B · partition table not read";
    report.attributes = {geometry};
    // Being reported and having a verdict are separate questions: this row answers yes and no,
    // which is why its value is kept and its severity is not.
    EXPECT_TRUE(geometry.wasReported());
    EXPECT_FALSE(geometry.hasVerdict());
    const auto text = host::encodeJson(report);
    const auto row = host::parseJson(text).at("attributes").at(0);
    EXPECT_EQ(row.at("rawValue"), 512);
    EXPECT_TRUE(row.at("severity").is_null());
    // The null severity reads back as ok, the value the row holds in memory.
    EXPECT_EQ(host::decodeJson<DriveDiagnosticReport>(text), report);
}

TEST(DriveDiagnosticReport, AnyUnreadablePartFailsTheWholeReport) {
    // Parsed once and copied for each case, so a failure comes from that case's single change and
    // not from an earlier one.
    const auto valid = host::parseJson(host::encodeJson(samples::fullReport()));
    struct Case {
        const char* what;
        void (*mutate)(host::Json&);
    };
    // The changes cover missing keys, wrong spellings and values outside their type, at the top
    // level and inside sections. A missing list is not taken as empty, -1 must not wrap round to a
    // huge counter, and 97.5 must not be rounded to a whole score.
    const Case cases[] = {
        {"no serial number", [](host::Json& j) { j.erase("serialNumber"); }},
        {"no attribute list", [](host::Json& j) { j.erase("attributes"); }},
        {"grade as its label", [](host::Json& j) { j["healthGrade"] = "Warning"; }},
        {"medium by case name", [](host::Json& j) { j["mediumKind"] = "nvmeSSD"; }},
        {"negative counter", [](host::Json& j) { j["pendingSectorCount"] = -1; }},
        {"score with a fraction", [](host::Json& j) { j["healthScore"] = 97.5; }},
        {"link speed out of range", [](host::Json& j) { j["usbBridge"]["linkSpeed"] = 7; }},
        {"disk without its volumes", [](host::Json& j) { j["physicalDisk"].erase("volumes"); }},
        {"alert with a wrong-case severity", [](host::Json& j) { j["earlyFailureWarnings"][0]["severity"] = "Advisory"; }},
        {"hardware section without writability", [](host::Json& j) { j["hardwareCapabilities"].erase("isWritable"); }},
        {"date that is not ISO-8601", [](host::Json& j) { j["sampledAt"] = "14.12.2026 04:27"; }},
    };
    for (const auto& c : cases) {
        auto json = valid;
        c.mutate(json);
        // An error deep inside a section surfaces as the same exception type as one at the top, so
        // a caller has one kind to catch and gets no half-filled report.
        EXPECT_THROW(host::decodeJson<DriveDiagnosticReport>(json.dump()), host::JsonDecodeError) << c.what;
    }
}

}  // namespace
