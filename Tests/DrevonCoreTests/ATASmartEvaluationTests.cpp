/*
 * Runs smartctl JSON through SmartDiagnosticsEngine::parseSmartctlJSON and pins down the resulting
 * scores, grades, alerts, rows and advice. The input is either a fixture document or one built in
 * place: entry() writes an attribute, document() wraps the entries with a passed status, and
 * score() parses the result for a sample disk on a chosen bus. An empty optional means the
 * document could not be used. The tests share no state, and many cases come in pairs on either
 * side of a limit, so a changed limit fails next to the number that moved.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"

namespace {

using namespace drevon;
using Severity = SmartAttributeSeverity;
using ferrow::DiskBusProtocol;

// A file that cannot be opened gives an empty vector, which parses to no report, so the test stops
// at its ASSERT_TRUE(report).
std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(buildpaths::fixturesDir) / "smartctl" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sample internal disk with the parts the tests rely on replaced: the id reappears in the report
// and in the clone advice, and the bus decides the medium when nothing else does. The sample's
// media name stays, as the fallback title for documents without a model.
ferrow::PhysicalDiskInfo disk(DiskBusProtocol bus) {
    auto disk = samples::internalDisk();
    disk.id = "disk2";
    disk.busProtocol = bus;
    disk.volumes.clear();
    return disk;
}

// Passes no registry medium, so the medium has to follow from the document and the bus. Tests that
// need a registry hint call the parser directly.
std::optional<DriveDiagnosticReport> score(const std::vector<std::uint8_t>& data,
                                           DiskBusProtocol bus = DiskBusProtocol::sata) {
    return SmartDiagnosticsEngine::parseSmartctlJSON(data, disk(bus), SmartMonitorSettings{});
}

// Takes the JSON text built in the tests and hands its bytes to the overload above.
std::optional<DriveDiagnosticReport> score(std::string_view json, DiskBusProtocol bus = DiskBusProtocol::sata) {
    return score(std::vector<std::uint8_t>(json.begin(), json.end()), bus);
}

// One attribute entry as smartctl writes it.
std::string entry(int id, std::int64_t value, std::int64_t thresh, std::uint64_t raw, bool prefailure = false) {
    // Braces are doubled because fmt reads single ones as placeholders. The worst value repeats
    // the current one, and the raw count is written both as a number and as the text smartctl
    // would show.
    return fmt::format(R"({{"id": {0}, "name": "Attr_{0}", "value": {1}, "worst": {1}, "thresh": {2},
                          "flags": {{"prefailure": {3}}}, "raw": {{"value": {4}, "string": "{4}"}}}})",
                       id, value, thresh, prefailure, raw);
}

// A passed document with the given attribute entries and extra top-level keys.
std::string document(const std::vector<std::string>& entries, std::string_view extra = "") {
    // Extra keys are placed in front of the attribute table, so a non-empty extra must end with
    // its own comma or the JSON will not parse.
    return fmt::format(R"({{"smart_status": {{"passed": true}}, {} "ata_smart_attributes": {{"table": [{}]}}}})", extra,
                       fmt::join(entries, ","));
}

// Keeps the alerts in report order, so the tests also fix the order in which they are raised.
std::vector<std::string> alertIDs(const DriveDiagnosticReport& report) {
    std::vector<std::string> ids;
    for (const auto& alert : report.earlyFailureWarnings) ids.push_back(alert.id);
    return ids;
}

// A row without an attribute number shows as -1, so it cannot drop out of a comparison unseen.
std::vector<std::int64_t> rowIDs(const DriveDiagnosticReport& report) {
    std::vector<std::int64_t> ids;
    for (const auto& row : report.attributes) ids.push_back(row.attributeID.value_or(-1));
    return ids;
}

TEST(ATASmartEvaluation, HealthySataSSDDocument) {
    const auto report = score(fixture("healthy-sata-ssd.json"));
    ASSERT_TRUE(report);

    EXPECT_EQ(report->healthScore, 99);  // 1 % worn
    EXPECT_EQ(report->performanceScore, 100);
    EXPECT_EQ(report->healthGrade, DriveHealthGrade::excellent);
    EXPECT_EQ(report->mediumKind, DriveMediumKind::sataSSD);
    EXPECT_EQ(report->smartSource, SmartTelemetrySource::smartctlJSON);
    // The same passed status appears twice in different words: PASSED as the raw status and
    // Verified as the disk's status text further down.
    EXPECT_EQ(report->smartStatusRaw, "PASSED");
    EXPECT_EQ(report->serialNumber, "S6PTNZ0T412367W");
    EXPECT_EQ(report->firmwareRevision, "SVT02B6Q");
    EXPECT_EQ(report->trimSupported, true);
    EXPECT_EQ(report->physicalDisk.mediaName, "Samsung SSD 870 EVO 1TB");
    EXPECT_EQ(report->physicalDisk.deviceModel, "Samsung SSD 870 EVO 1TB");
    EXPECT_EQ(report->physicalDisk.smartStatusText, "Verified");
    EXPECT_EQ(report->id, "disk2");
    EXPECT_EQ(report->temperatureCelsius, 33);
    EXPECT_EQ(report->powerOnHours, 4213u);
    EXPECT_EQ(report->powerCycles, 612u);
    // The drive counts written sectors of 512 bytes: 21,352,816,417 of them are about 10.93 TB.
    EXPECT_EQ(report->totalBytesWritten, 21352816417.0 * 512.0);
    // The page has no row 242, the usual place for sectors read, so the total stays empty and is
    // not reported as 0.
    EXPECT_FALSE(report->totalBytesRead.has_value());
    EXPECT_EQ(report->wearPercent, 1);
    EXPECT_FALSE(report->unsafeShutdowns.has_value());
    // Ten years of 365 days. Stretching 1 % of wear in 4213 hours in a straight line would give
    // more than 17,000 days.
    EXPECT_EQ(report->estimatedRemainingDays, 3650);
    ASSERT_TRUE(report->estimatedDailyWriteGB.has_value());
    // 4213 hours are about 175.5 days, and 10,932.6 GB over that time make 62.28 GB a day.
    EXPECT_NEAR(*report->estimatedDailyWriteGB, 62.28, 0.01);
    EXPECT_TRUE(report->earlyFailureWarnings.empty());
    EXPECT_EQ(report->recommendationsEN,
              std::vector<std::string>{"All monitored S.M.A.R.T. attributes are within normal manufacturer tolerances."});
    EXPECT_EQ(report->recommendationsTR,
              std::vector<std::string>{"İzlenen tüm S.M.A.R.T. öznitelikleri üretici toleransları içinde ve normal."});

    // All rows fine, so they keep the page order.
    EXPECT_EQ(rowIDs(*report), (std::vector<std::int64_t>{5, 9, 12, 177, 179, 181, 182, 183, 187, 190, 195, 199, 235, 241}));
    const auto& reallocated = report->attributes.front();
    EXPECT_EQ(reallocated.id, "ata-5");
    EXPECT_EQ(reallocated.code, "ID 005");
    EXPECT_EQ(reallocated.nameEN, "Reallocated Sectors Count");
    EXPECT_EQ(reallocated.nameTR, "Yeniden Atanan Bozuk Sektörler");
    EXPECT_EQ(reallocated.normalizedValue, 100);
    EXPECT_EQ(reallocated.worstValue, 100);
    EXPECT_EQ(reallocated.threshold, 10);
    EXPECT_TRUE(reallocated.isPreFail);
    // The fifth row is ID 179, which the engine has no text for: smartctl's own name stands in for
    // both languages, next to a general explanation.
    EXPECT_EQ(report->attributes[4].nameEN, "Used Rsvd Blk Cnt Tot");
    EXPECT_EQ(report->attributes[4].nameTR, "Used Rsvd Blk Cnt Tot");
    EXPECT_EQ(report->attributes[4].explanationEN, "Vendor-reported S.M.A.R.T. telemetry attribute.");
}

TEST(ATASmartEvaluation, FailingHDDDocument) {
    const auto report = score(fixture("failing-sata-hdd.json"));
    ASSERT_TRUE(report);

    // 15 − 28 − 25 − 45 and 65 − 25 − 20 − 25, then held at 0 and 10.
    EXPECT_EQ(report->healthScore, 0);
    EXPECT_EQ(report->performanceScore, 10);
    EXPECT_EQ(report->healthGrade, DriveHealthGrade::failing);
    EXPECT_EQ(report->mediumKind, DriveMediumKind::hdd);
    EXPECT_EQ(report->smartStatusRaw, "FAILED");
    EXPECT_EQ(report->physicalDisk.smartStatusText, "Failing");
    EXPECT_EQ(report->trimSupported, false);
    EXPECT_EQ(report->pendingSectorCount, 2u);
    EXPECT_EQ(report->reallocatedSectorCount, 30u);
    // The page does carry row 199, so its zero is a reading and must be present, unlike a counter
    // the drive lacks.
    EXPECT_EQ(report->crcInterfaceErrorCount, 0u);
    // 2 pending, 1 uncorrectable and 30 reallocated sectors add up to 33.
    EXPECT_EQ(report->mediaAndBadSectorCount, 33u);
    EXPECT_EQ(report->temperatureCelsius, 39);

    // The failed status comes first, then pending, uncorrectable and reallocated sectors. The
    // indexes into alerts below depend on this order.
    EXPECT_EQ(alertIDs(*report), (std::vector<std::string>{"ata-smart-failed", "ata-pending-sectors",
                                                            "ata-uncorrectable", "ata-reallocated"}));
    const auto& alerts = report->earlyFailureWarnings;
    EXPECT_EQ(alerts[1].titleEN, "2 Unstable (Current Pending) Sector(s) Detected");
    EXPECT_EQ(alerts[2].titleTR, "1 Düzeltilemeyen Sektör Hatası (ID 187/198)");
    EXPECT_EQ(alerts[3].titleEN, "30 Bad Sector(s) Reallocated to Spare Area (ID 5)");
    EXPECT_EQ(alerts[3].severity, Severity::critical);
    for (const auto& alert : alerts) EXPECT_TRUE(alert.suggestPelorin) << alert.id;
    // Four alerts lead to four pieces of advice; the clone command in the first names the disk by
    // its id.
    ASSERT_EQ(report->recommendationsEN.size(), 4u);
    EXPECT_EQ(report->recommendationsEN[0],
              "Stop using this drive and recover/clone data immediately " + rescueCloneTool("disk2").en + ".");
    EXPECT_EQ(report->recommendationsTR[3], "Kritik verileri yedekleyin; sayı artmaya devam ediyorsa diski değiştirin.");

    // The failing read-error rate and the sector counters first, then the warnings (the reallocated
    // sectors and their events), then the rest in page order.
    EXPECT_EQ(rowIDs(*report), (std::vector<std::int64_t>{1, 197, 198, 5, 196, 3, 4, 7, 9, 10, 11, 12, 192, 193, 194,
                                                          199, 200}));
    EXPECT_EQ(report->attributes[0].severity, Severity::critical);
    // With 30 sectors the row is only a warning, since rows turn critical from 50, while the alert
    // above is already critical, since alerts do so from 20.
    EXPECT_EQ(report->attributes[3].severity, Severity::warning);
    EXPECT_EQ(report->attributes[4].severity, Severity::warning);
}

// Fixes the order of evidence for the medium: the document's rotation rate or a wear attribute
// first, then the registry on a native bus, and last a guess from the bus, which is SSD for SATA
// and hard disk for USB.
TEST(ATASmartEvaluation, MediumFromTheRegistryWhenTheDocumentCannotTell) {
    struct Case {
        const char* name;
        std::string extra;  // top-level keys
        std::vector<std::string> entries;
        DiskBusProtocol bus;
        std::optional<DriveMediumKind> registry;
        DriveMediumKind expected;
    };
    // Power-on hours say nothing about the medium, so these cases rest on the bus and the
    // registry.
    const std::vector<std::string> plain{entry(9, 100, 0, 1000)};
    const std::vector<Case> cases{
        {"spinning disk on the native bus", "", plain, DiskBusProtocol::sata, DriveMediumKind::hdd,
         DriveMediumKind::hdd},
        {"registry silent", "", plain, DiskBusProtocol::sata, std::nullopt, DriveMediumKind::sataSSD},
        {"registry says solid state", "", plain, DiskBusProtocol::sata, DriveMediumKind::sataSSD,
         DriveMediumKind::sataSSD},
        {"a bridge's word is not taken", "", plain, DiskBusProtocol::usb, DriveMediumKind::sataSSD,
         DriveMediumKind::hdd},
        {"rotation rate wins", R"("rotation_rate": 0,)", plain, DiskBusProtocol::sata, DriveMediumKind::hdd,
         DriveMediumKind::sataSSD},
        {"wear wins", "", {entry(233, 97, 0, 0)}, DiskBusProtocol::sata, DriveMediumKind::hdd,
         DriveMediumKind::sataSSD},
    };
    for (const auto& c : cases) {
        const auto json = document(c.entries, c.extra);
        // Calls the parser directly because score() has no parameter for the registry's medium.
        const auto report = SmartDiagnosticsEngine::parseSmartctlJSON({json.begin(), json.end()}, disk(c.bus),
                                                                      SmartMonitorSettings{}, c.registry);
        ASSERT_TRUE(report) << c.name;
        EXPECT_EQ(report->mediumKind, c.expected) << c.name;
    }
}

TEST(ATASmartEvaluation, USBDiskWithoutRotationRateIsMechanical) {
    const auto usb = score(fixture("usb-sat-bridge-hdd.json"), DiskBusProtocol::usb);
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->mediumKind, DriveMediumKind::hdd);
    // Empty and not false: the failing disk's fixture yields a definite false, this one gives no
    // answer at all.
    EXPECT_FALSE(usb->trimSupported.has_value());
    EXPECT_EQ(usb->temperatureCelsius, 30);
    EXPECT_EQ(usb->crcInterfaceErrorCount, 3u);
    // Three CRC errors raise an advisory alert but take nothing from either score, as they point
    // to the cable and not to the disk.
    EXPECT_EQ(usb->healthScore, 100);
    EXPECT_EQ(usb->performanceScore, 100);
    ASSERT_EQ(alertIDs(*usb), std::vector<std::string>{"ata-crc-cable"});
    EXPECT_EQ(usb->earlyFailureWarnings[0].severity, Severity::advisory);
    EXPECT_FALSE(usb->earlyFailureWarnings[0].suggestPelorin);
    EXPECT_EQ(usb->earlyFailureWarnings[0].titleEN, "Interface Cable / Port Communication Errors (ID 199: 3)");
    // The advisory row moves ahead of rows with lower numbers, because severity is sorted before
    // the number.
    EXPECT_EQ(usb->attributes.front().attributeID, 199);
    EXPECT_EQ(usb->attributes.front().severity, Severity::advisory);
    const auto temperature = std::find_if(usb->attributes.begin(), usb->attributes.end(),
                                          [](const auto& row) { return row.attributeID == 194; });
    ASSERT_NE(temperature, usb->attributes.end());
    // The text comes from smartctl's own string, which keeps the minimum and maximum beside the
    // current 30.
    EXPECT_EQ(temperature->formattedValue, "30 (Min/Max 12/45)");

    // The same document on an internal bus gives no reason to think it spins.
    EXPECT_EQ(score(fixture("usb-sat-bridge-hdd.json"), DiskBusProtocol::sata)->mediumKind, DriveMediumKind::sataSSD);
}

TEST(ATASmartEvaluation, NVMeDocumentIsScoredFromItsHealthLog) {
    // The bus must not matter here: USB makes an ATA document without other evidence a hard disk,
    // but a health log proves the drive is NVMe.
    for (const auto bus : {DiskBusProtocol::sata, DiskBusProtocol::usb}) {
        const auto report = score(fixture("nvme-ssd.json"), bus);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->smartSource, SmartTelemetrySource::smartctlJSON);
        EXPECT_EQ(report->mediumKind, DriveMediumKind::nvmeSSD);
        EXPECT_EQ(report->smartStatusRaw, "PASSED");
        EXPECT_EQ(report->healthScore, 97);  // 3 % used
        EXPECT_EQ(report->performanceScore, 100);
        EXPECT_EQ(report->attributes.size(), 11u);
        EXPECT_EQ(report->attributes.front().id, "nvme-00");
        EXPECT_EQ(report->temperatureCelsius, 41);
        EXPECT_EQ(report->powerOnHours, 2000u);
        EXPECT_EQ(report->unsafeShutdowns, 41u);
        EXPECT_DOUBLE_EQ(*report->totalBytesWritten, 5e12);  // 9,765,625 units of 512,000 bytes
        EXPECT_EQ(report->serialNumber, "S5GXNX0W512876K");
        EXPECT_EQ(report->physicalDisk.mediaName, "Samsung SSD 980 PRO 1TB");
        ASSERT_TRUE(report->nvmeTelemetry);
        EXPECT_EQ(report->nvmeTelemetry->sensorTempsCelsius, (std::vector<std::int64_t>{41, 47}));
        EXPECT_EQ(report->nvmeTelemetry->errorLogEntries, 2u);
        EXPECT_EQ(report->nvmeTelemetry->hostWriteCommands, 176230012u);
    }
}

// Each case changes a few fields of a healthy log that scores 97, so the first case loses 45
// points and the last one 40.
TEST(ATASmartEvaluation, FailingNVMeDocumentsCarryTheirNVMeAlerts) {
    struct Case {
        const char* name;
        host::Json log;  // replaces fields of the healthy drive's log
        std::vector<std::string> alerts;
        std::int64_t health;
    };
    const std::vector<Case> cases{
        {"media errors", {{"media_errors", 7}, {"num_err_log_entries", 62}}, {"nvme-media-errors"}, 52},
        {"worn out, spare below its threshold",
         {{"percentage_used", 120}, {"available_spare", 3}, {"critical_warning", 1}},
         {"nvme-critical-warning", "nvme-wear-high", "nvme-spare-low"},
         0},
        {"reliability degraded", {{"critical_warning", 4}}, {"nvme-critical-warning"}, 57},
    };
    const auto healthy = fixture("nvme-ssd.json");
    for (const auto& c : cases) {
        // Parsed afresh for each case, so the changes of one case do not reach the next.
        auto document = host::parseJson(std::string(healthy.begin(), healthy.end()));
        // update() replaces only the fields named in the case; the others keep their healthy
        // values.
        document["nvme_smart_health_information_log"].update(c.log);
        const auto report = score(host::serializeJson(document));
        ASSERT_TRUE(report) << c.name;
        EXPECT_EQ(alertIDs(*report), c.alerts) << c.name;
        EXPECT_EQ(report->healthScore, c.health) << c.name;
    }

    auto incomplete = host::parseJson(std::string(healthy.begin(), healthy.end()));
    incomplete["nvme_smart_health_information_log"].erase("available_spare");
    // A log that lacks the spare gives no report at all. Reading the gap as 0 would raise a spare
    // alarm that nobody measured.
    EXPECT_FALSE(score(host::serializeJson(incomplete)));
}

TEST(ATASmartEvaluation, UnusableDocumentsGiveNoReport) {
    // Besides broken JSON, these cover an empty attribute table, a table in which one element is
    // not an object (the valid ID 5 beside it does not save it), and a status of the wrong type.
    for (const std::string_view json : {"", "not json", "[1, 2]", "{}", R"({"ata_smart_attributes": {"table": []}})",
                                        R"({"ata_smart_attributes": {"table": [{"id": 5}, 7]}})",
                                        R"({"smart_status": {"passed": "yes"}})", R"({"smart_status": true})"}) {
        EXPECT_FALSE(score(json)) << json;
    }
}

TEST(ATASmartEvaluation, DocumentsWithoutUsableAttributesStillScore) {
    // Entries without an identifier make the list non-empty but add nothing.
    auto report = score(R"({"ata_smart_attributes": {"table": [{"name": "Raw_Read_Error_Rate"}, {}]}})");
    // An entry without an id makes no row, yet the document still counts as usable, and a status
    // that is not there is taken as passed.
    ASSERT_TRUE(report);
    EXPECT_EQ(report->healthScore, 100);
    EXPECT_TRUE(report->attributes.empty());
    EXPECT_EQ(report->smartStatusRaw, "PASSED");
    EXPECT_EQ(report->physicalDisk.mediaName, "APPLE SSD AP1024Z Media") << "no model name: the disk's title";

    report = score(R"({"smart_status": {"passed": false}, "temperature": {"current": 70}})");
    ASSERT_TRUE(report);
    // A failed status leaves 15 for health and 65 for performance. The 70 °C is past the critical
    // limit and costs a further 10 and 15, which gives 5 and 50.
    EXPECT_EQ(report->healthScore, 5);
    EXPECT_EQ(report->performanceScore, 50);
    EXPECT_EQ(alertIDs(*report), std::vector<std::string>{"ata-smart-failed"});
    EXPECT_EQ(report->smartStatusRaw, "FAILED");
}

// Each case starts from 100 and 100 with a passed status, so the distance from 100 is the cost of
// its entries. One pending sector costs 24 health points and nine cost 55, the same as the largest
// raw value, so the cost has a ceiling. Reallocated sectors take one performance point each in
// these cases (19 leave 81, 20 leave 80), while their health cost is already at 45 by 19.
TEST(ATASmartEvaluation, ScoresFromTheCounters) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::int64_t health;
        std::int64_t performance;
    };
    // The largest raw value shows that a huge count stays at the ceiling and cannot wrap round to
    // a small cost.
    const auto maxRaw = std::numeric_limits<std::uint64_t>::max();
    const std::vector<Case> cases{
        {"pending 9", {entry(197, 100, 0, 9)}, 45, 75},
        {"pending 1", {entry(197, 100, 0, 1)}, 76, 75},
        {"pending beyond any count", {entry(197, 100, 0, maxRaw)}, 45, 75},
        {"reallocated 19", {entry(5, 100, 10, 19)}, 55, 81},
        {"reallocated 20", {entry(5, 100, 10, 20)}, 55, 80},
        {"reallocated 1", {entry(5, 100, 10, 1)}, 88, 99},
        {"uncorrectable 187 and 198 add up", {entry(187, 100, 0, 2), entry(198, 100, 0, 4)}, 50, 80},
        {"uncorrectable past the counter range", {entry(187, 100, 0, maxRaw), entry(198, 100, 0, maxRaw)}, 50, 80},
        {"spin retries", {entry(10, 100, 0, 2)}, 70, 100},
        {"CRC errors cost nothing", {entry(199, 200, 0, 3)}, 100, 100},
        {"wear caps health", {entry(231, 8, 0, 8)}, 8, 100},
        {"wear of a healthy SSD", {entry(233, 97, 0, 0)}, 97, 100},
        {"temperature at the critical limit", {entry(194, 100, 0, 68)}, 90, 85},
        {"temperature just below it", {entry(194, 100, 0, 67)}, 100, 100},
    };
    for (const auto& c : cases) {
        const auto report = score(document(c.entries));
        ASSERT_TRUE(report) << c.name;
        EXPECT_EQ(report->healthScore, c.health) << c.name;
        EXPECT_EQ(report->performanceScore, c.performance) << c.name;
        // The grade must follow from the health score alone; the performance score has no part in
        // it.
        EXPECT_EQ(report->healthGrade, driveHealthGradeFrom(c.health)) << c.name;
    }
}

TEST(ATASmartEvaluation, ReallocationCountsAreJudgedByTheirLow16Bits) {
    // Vendors keep other data in the high words, as smartctl reads these attributes.
    const auto report = score(document({entry(5, 100, 10, 0x0001'0000'0000), entry(196, 100, 0, 0x3095'0000'0003)}));
    ASSERT_TRUE(report);
    // The set bit lies above the low 16 bits, so the count is 0. In ID 196 the same cut leaves 3
    // of 0x3095'0000'0003.
    EXPECT_EQ(report->reallocatedSectorCount, 0u);
    EXPECT_TRUE(report->earlyFailureWarnings.empty());
    EXPECT_EQ(report->healthScore, 100);
    // ID 196 comes before ID 5 although its number is higher, because a warning sorts ahead of a
    // row that is fine.
    EXPECT_EQ(report->attributes.front().attributeID, 196);
    EXPECT_EQ(report->attributes.front().severity, Severity::warning);  // 3 events
}

// 19 and 20 sectors lie on either side of the limit, and the severity and the Pelorin suggestion
// change together.
TEST(ATASmartEvaluation, ReallocatedAlertTurnsCriticalFromTwentySectors) {
    auto report = score(document({entry(5, 100, 10, 19)}));
    ASSERT_EQ(alertIDs(*report), std::vector<std::string>{"ata-reallocated"});
    EXPECT_EQ(report->earlyFailureWarnings[0].severity, Severity::warning);
    EXPECT_FALSE(report->earlyFailureWarnings[0].suggestPelorin);
    EXPECT_EQ(report->earlyFailureWarnings[0].titleTR, "19 Bozuk Sektör Yedek Alana Taşındı (ID 5)");

    report = score(document({entry(5, 100, 10, 20)}));
    EXPECT_EQ(report->earlyFailureWarnings[0].severity, Severity::critical);
    EXPECT_TRUE(report->earlyFailureWarnings[0].suggestPelorin);
}

TEST(ATASmartEvaluation, CountersAddUpWithoutOverflow) {
    const auto maxRaw = std::numeric_limits<std::uint64_t>::max();
    const auto report = score(document({entry(187, 100, 0, maxRaw), entry(198, 100, 0, 5), entry(197, 100, 0, 1)}));
    // Plain unsigned addition would wrap: the maximum plus 5 plus 1 is 5. The sum has to stop at
    // the maximum instead, or a dying drive would look almost healthy.
    EXPECT_EQ(report->mediaAndBadSectorCount, maxRaw);
    // Index 1, because the pending sector raises the first alert. Wrapped, this title would speak
    // of 4 errors.
    EXPECT_EQ(report->earlyFailureWarnings[1].titleEN,
              "18446744073709551615 Uncorrectable Sector Error(s) (ID 187/198)");
}

// A value at or below a non-zero threshold makes the row critical whatever its attribute: ID 199
// is advisory with 3 errors, but critical once its value is 40 against a threshold of 50.
// Otherwise the attribute's own rule applies. Life left is critical at 10, a warning from 11 to 25
// and fine at 26; temperatures warn from 55 and are critical at 68.
TEST(ATASmartEvaluation, RowSeverityByAttribute) {
    struct Case {
        int id;
        std::int64_t value;
        std::int64_t thresh;
        std::uint64_t raw;
        Severity severity;
    };
    for (const auto& c : {
             Case{1, 36, 36, 0, Severity::critical},    // value at the threshold fails
             Case{1, 0, 0, 0, Severity::ok},            // a threshold of 0 never fails
             Case{1, 37, 36, 0, Severity::ok},
             Case{5, 100, 10, 0, Severity::ok},
             Case{5, 100, 10, 49, Severity::warning},
             Case{5, 100, 10, 50, Severity::critical},
             Case{5, 9, 10, 0, Severity::critical},
             Case{10, 100, 0, 1, Severity::critical},
             Case{196, 100, 0, 9, Severity::warning},
             Case{196, 98, 30, 2111, Severity::warning},  // events alone stay below the verdict's sectors
             Case{196, 30, 30, 1, Severity::critical},
             Case{177, 5, 0, 0, Severity::ok},            // wear only on the families that keep it there
             Case{197, 100, 0, 1, Severity::critical},
             Case{198, 100, 0, 1, Severity::critical},
             Case{199, 200, 0, 3, Severity::advisory},
             Case{199, 40, 50, 3, Severity::critical},
             Case{231, 10, 0, 0, Severity::critical},
             Case{231, 11, 0, 0, Severity::warning},
             Case{233, 25, 0, 0, Severity::warning},
             Case{233, 26, 0, 0, Severity::ok},
             Case{233, 120, 0, 0, Severity::ok},         // not a life-left percentage
             Case{194, 100, 0, 54, Severity::ok},
             Case{194, 100, 0, 55, Severity::warning},
             Case{190, 100, 0, 68, Severity::critical},
             Case{190, 100, 0, 110, Severity::ok},       // not a plausible temperature
             Case{240, 100, 0, 123456, Severity::ok},
         }) {
        // One entry per document, so the only row is the one under test and sorting plays no part.
        const auto report = score(document({entry(c.id, c.value, c.thresh, c.raw)}));
        ASSERT_EQ(report->attributes.size(), 1u);
        EXPECT_EQ(report->attributes[0].severity, c.severity) << c.id << " value " << c.value << " raw " << c.raw;
    }
}

TEST(ATASmartEvaluation, TemperatureFromTheLowByteOfTheFirstPlausibleAttribute) {
    // Minimum and maximum packed above the current reading of 23 °C.
    const std::uint64_t packed = 23 | (12ull << 16) | (45ull << 32);
    // The first entry reads 5, which is not accepted as a temperature, so the search moves on to
    // ID 190, whose low byte is 23. The later 31 is not used.
    auto report = score(document({entry(194, 100, 0, 5), entry(190, 100, 0, packed), entry(194, 100, 0, 31)}));
    EXPECT_EQ(report->temperatureCelsius, 23);
    // Both entries with ID 194 keep a row of their own; repeated numbers are not merged.
    EXPECT_EQ(report->attributes.size(), 3u);

    report = score(document({entry(190, 100, 0, 110), entry(194, 100, 0, 5)}));
    // 110 is too high and 5 too low to be believed, so the temperature stays empty rather than
    // taking the nearest guess.
    EXPECT_FALSE(report->temperatureCelsius.has_value());

    report = score(document({entry(194, 100, 0, 68)}, R"("temperature": {"current": 35},)"));
    EXPECT_EQ(report->temperatureCelsius, 35) << "the document's own reading comes first";
    EXPECT_EQ(report->attributes[0].severity, Severity::critical) << "the row still judges its own value";
    // The score goes by the report's temperature of 35. Had it used the row's 68, health would be
    // 90, as in ScoresFromTheCounters.
    EXPECT_EQ(report->healthScore, 100);
}

TEST(ATASmartEvaluation, PowerOnHoursAndCyclesFromAttributesWhenTheDocumentLacksThem) {
    auto report = score(document({entry(9, 100, 0, 0x0001'0000'0010ULL), entry(12, 100, 0, 77), entry(12, 100, 0, 99)}));
    // 0x0001'0000'0010 is 4294967312 as a whole; its low 32 bits are 0x10, which is 16.
    EXPECT_EQ(report->powerOnHours, 16u) << "only the low 32 bits count";
    EXPECT_EQ(report->powerCycles, 77u) << "the first entry wins";

    report = score(document({entry(9, 100, 0, 500), entry(12, 100, 0, 77)},
                            R"("power_on_time": {"hours": 4213}, "power_cycle_count": 612,)"));
    // When both are present, the document's own keys win over the attributes, whose 500 and 77 are
    // ignored.
    EXPECT_EQ(report->powerOnHours, 4213u);
    EXPECT_EQ(report->powerCycles, 612u);
}

TEST(ATASmartEvaluation, WearAttributeSetsWearAndMakesTheDriveAnSSD) {
    const auto report = score(document({entry(231, 8, 0, 8)}), DiskBusProtocol::usb);
    // The normalized value is the life left, so wear is 100 − 8 = 92 and health can be no higher
    // than the remaining 8.
    EXPECT_EQ(report->wearPercent, 92);
    EXPECT_EQ(report->healthScore, 8);
    // Without the wear attribute a USB disk would pass for a hard disk; spinning disks have no
    // such wear, so it outweighs the bus.
    EXPECT_EQ(report->mediumKind, DriveMediumKind::sataSSD);
    EXPECT_EQ(report->attributes[0].nameEN, "SSD Life Left / Media Wearout");
    EXPECT_EQ(report->attributes[0].category, SmartAttributeCategory::wear);
}

// The model name decides whether ID 177 means wear. The brand is not enough: SAMSUNG HD103SJ is a
// hard disk and must not get a wear reading.
TEST(ATASmartEvaluation, ID177IsTheWearOfTheFamiliesThatKeepItThere) {
    struct Case {
        const char* model;
        bool wear;
    };
    for (const auto& c : {Case{"Samsung SSD 860 EVO 500GB", true}, Case{"SAMSUNG MZ7LN256HCHP-000L7", true},
                          Case{"Samsung Portable SSD T5", true}, Case{"SAMSUNG HD103SJ", false},
                          Case{"KINGSTON SV300S37A120G", false}, Case{"ST1000LM035-1RK172", false}}) {
        const auto report = score(document({entry(177, 81, 0, 412)}, fmt::format(R"("model_name": "{}",)", c.model)));
        ASSERT_TRUE(report) << c.model;
        const auto& row = report->attributes[0];
        if (c.wear) {
            // A value of 81 is life left, so 19 % is worn. The raw 412 plays no part in it.
            EXPECT_EQ(report->wearPercent, 19) << c.model;
            EXPECT_EQ(report->healthScore, 81) << c.model;
            EXPECT_EQ(report->mediumKind, DriveMediumKind::sataSSD) << c.model;
            EXPECT_EQ(row.category, SmartAttributeCategory::wear) << c.model;
            EXPECT_EQ(row.nameEN, "SSD Life Left / Media Wearout") << c.model;
        } else {
            // Elsewhere the same entry is an ordinary row: no wear, full health, and smartctl's
            // name with its underscore turned into a space.
            EXPECT_FALSE(report->wearPercent) << c.model;
            EXPECT_EQ(report->healthScore, 100) << c.model;
            EXPECT_EQ(row.nameEN, "Attr 177") << c.model;
        }
    }
}

TEST(ATASmartEvaluation, CommandTimeoutsAreUnpackedOnlyOnTheFamiliesThatPackThem) {
    // Seagate keeps three counters in ID 188; on other drives the high words belong to the count.
    struct Case {
        const char* model;
        std::uint64_t raw;
        const char* shown;
    };
    // The first model is known by its number alone, without the brand name. STORAGE DEVICE starts
    // with the same two letters but keeps its whole count, so a bare "ST" must not be enough.
    // Unpacking a count that is not packed would turn 4294967296 into 0.
    for (const auto& c : {Case{"ST4000DM004-2CV104", 0x0001'0001'0001, "1"},
                          Case{"Seagate BarraCuda SSD", 0x0002'0000'0003, "3"},
                          Case{"WDC WD140EDGZ-11B1PA0", 0x0001'0001'0001, "4295032833"},
                          Case{"STORAGE DEVICE", 0x0001'0000'0000, "4294967296"},
                          Case{"", 0x0001'0000'0000, "4294967296"}}) {
        const auto report = score(document({entry(188, 100, 0, c.raw)}, fmt::format(R"("model_name": "{}",)", c.model)));
        ASSERT_TRUE(report) << c.model;
        // Packed, 0x0002'0000'0003 shows its lowest word, 3. Not packed, 0x0001'0001'0001 shows in
        // full as 4295032833.
        EXPECT_EQ(report->attributes[0].formattedValue, c.shown) << c.model;
    }
}

// Advice normally comes with an alert. When rows are flagged but no alert is raised, the rows
// themselves must supply it, or the report would call everything normal above a yellow row.
TEST(ATASmartEvaluation, AdviceNamesFlaggedRowsWhenNoAlertSpeaksForThem) {
    const std::string allNormal = "All monitored S.M.A.R.T. attributes are within normal manufacturer tolerances.";
    const auto clean = score(document({entry(196, 100, 0, 0), entry(9, 100, 0, 1200)}));
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->recommendationsEN, std::vector<std::string>{allNormal});

    // Three reallocation events and a warm drive: a perfect score, no alert, two rows flagged.
    const auto flagged = score(document({entry(196, 100, 0, 3), entry(194, 100, 0, 56), entry(9, 100, 0, 1200)}));
    ASSERT_TRUE(flagged);
    EXPECT_EQ(flagged->healthScore, 100);
    EXPECT_TRUE(flagged->earlyFailureWarnings.empty());
    // One piece of advice for each flagged row; the power-on hours are fine and add none.
    EXPECT_EQ(flagged->recommendationsEN.size(), 2u);
    EXPECT_EQ(std::count(flagged->recommendationsEN.begin(), flagged->recommendationsEN.end(), allNormal), 0);
    // Both rows are warnings, so the lower number comes first although ID 196 was first in the
    // document.
    EXPECT_TRUE(flagged->recommendationsEN[0].starts_with("ID 194 Drive Temperature: "))
        << flagged->recommendationsEN[0];
    EXPECT_TRUE(flagged->recommendationsEN[1].starts_with("ID 196 Reallocation Event Count: "))
        << flagged->recommendationsEN[1];
    EXPECT_TRUE(flagged->recommendationsTR[1].starts_with("ID 196 Sektör Taşıma Olay Sayısı: "))
        << flagged->recommendationsTR[1];
}

TEST(ATASmartEvaluation, RowsSortBySeverityThenNumberKeepingPageOrderOnTies) {
    const auto report = score(
        R"({"smart_status": {"passed": true}, "rotation_rate": 5400, "ata_smart_attributes": {"table": [
            {"id": 240, "name": "Head_Flying_Hours", "raw": {"value": 7, "string": "7h+12m"}},
            {"id": 232, "name": "ATA_Attr_232", "value": 100, "thresh": 0},
            {"id": 244, "value": 100},
            {"id": 5, "value": 100, "thresh": 10, "raw": {"value": 3}},
            {"id": 9, "value": "99", "raw": {"value": 12}},
            {}]}})");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->mediumKind, DriveMediumKind::hdd);
    // ID 5 leads because 3 reallocated sectors make it a warning. The rest are fine and follow by
    // number, not by their place in the document, and the empty entry leaves no row.
    EXPECT_EQ(rowIDs(*report), (std::vector<std::int64_t>{5, 9, 232, 240, 244}));

    const auto& flying = report->attributes[3];
    // The engine has no name of its own for this attribute, so smartctl's is used in both
    // languages with spaces for underscores.
    EXPECT_EQ(flying.nameEN, "Head Flying Hours");
    EXPECT_EQ(flying.nameTR, "Head Flying Hours");
    EXPECT_EQ(flying.category, SmartAttributeCategory::reliability);
    EXPECT_EQ(flying.formattedValue, "7h+12m");
    // The entry has no value key; that must stay empty, because a 0 could be taken for a failing
    // reading.
    EXPECT_FALSE(flying.normalizedValue.has_value());
    EXPECT_EQ(report->attributes[2].nameEN, "ATA Attr 232");
    // With neither a known nor a given name, the number makes the name; the missing raw value is
    // shown as 0 below.
    EXPECT_EQ(report->attributes[4].nameEN, "Attribute 244");
    EXPECT_EQ(report->attributes[4].formattedValue, "0");
    EXPECT_EQ(report->attributes[4].code, "ID 244");
    EXPECT_FALSE(report->attributes[1].normalizedValue.has_value()) << "a value of the wrong type reads as absent";
    // The unusable value "99" spoils only its own field: the raw 12 of the same entry still gives
    // the hours.
    EXPECT_EQ(report->powerOnHours, 12u);
}

}  // namespace
