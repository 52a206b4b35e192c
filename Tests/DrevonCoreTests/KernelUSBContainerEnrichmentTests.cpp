/*
 * Checks how the engine folds kernel I/O counters, USB bridge data, container usage and hardware
 * facts into an existing drive report. The helpers build small inputs with fixed values, and a
 * wrapper passes them on, with absent sources left as nullopt. Two paths are covered. A report
 * without a health score gets an estimated one plus generated rows, while a report with its own
 * score keeps its rows and can have that score capped by kernel errors. Rows are often read by
 * index, so the tests rely on the order kernel, USB, hardware, with a skipped source shifting the
 * later rows forward.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"

namespace {

using namespace drevon;
using Severity = SmartAttributeSeverity;

// What the disk utility alone could say: no health score, no rows.
DriveDiagnosticReport statusOnly(DriveMediumKind kind) {
    auto report = samples::bareReport();
    report.mediumKind = kind;
    return report;
}

// Builds a report that already carries a score, which sends enrichment down the capping path
// instead of the estimating one. Performance is pinned at 100 so that a lower value afterwards
// must come from enrichment.
DriveDiagnosticReport scored(std::int64_t health) {
    auto report = samples::fullReport();
    report.healthScore = health;
    report.performanceScore = 100;
    // The grade is derived from the same number, so score and grade agree before enrichment
    // starts.
    report.healthGrade = driveHealthGradeFrom(health);
    return report;
}

// Takes the mean read latency and stores it as a total, because the telemetry holds accumulated
// time. For 12 ms over 500 reads the total is 12 × 1,000,000 × 500 = 6,000,000,000 ns, and
// dividing by the reads gives 12 ms back. Write counters are left at their defaults.
KernelDriverTelemetry kernel(std::uint64_t errors, std::uint64_t retries, std::uint64_t reads, double latencyMs) {
    KernelDriverTelemetry telemetry;
    telemetry.bsdName = "disk0";
    telemetry.readOperations = reads;
    telemetry.readErrors = errors;
    telemetry.readRetries = retries;
    telemetry.totalReadTimeNs = static_cast<std::uint64_t>(latencyMs * 1e6 * static_cast<double>(reads));
    return telemetry;
}

// Only the inputs that change a verdict are parameters: link speed, UASP and the port's current
// limit. The identity is fixed because tests compare it inside alert and row texts, and the
// connect count of 4 reappears in the port row's explanation.
USBBridgeTelemetry bridge(USBLinkSpeedTier speed, bool uasp, std::optional<std::int64_t> currentLimitMA) {
    USBBridgeTelemetry usb;
    usb.vendorID = 0x152D;
    usb.productID = 0x0578;
    usb.vendorName = "JMicron";
    usb.productName = "USB to ATA/ATAPI Bridge";
    usb.serialNumber = "0000000000001A2B";
    usb.bridgeChipsetGuess = "JMicron JMS578";
    usb.linkSpeed = speed;
    usb.isUASP = uasp;
    usb.portCurrentLimitMA = currentLimitMA;
    usb.portConnectCount = 4;
    return usb;
}

// Equal block sizes of 4096 make the geometry row read "4Kn". For trim, nullopt means the flag was
// not read and gives "N/A", whereas false gives "OFF", so the two must not be merged.
DriveHardwareCapabilities hardware(bool writable, std::optional<bool> trim) {
    DriveHardwareCapabilities capabilities;
    capabilities.physicalBlockSizeBytes = 4096;
    capabilities.logicalBlockSizeBytes = 4096;
    capabilities.partitionScheme = "GUID_partition_scheme";
    capabilities.supportsUnmapTrim = trim;
    capabilities.isWritable = writable;
    return capabilities;
}

// Capacity and free space are what the tests vary, and their ratio decides the outcome: 50 of 1000
// is 5% free.
PartitionContainerHealth container(std::int64_t capacity, std::int64_t free) {
    return PartitionContainerHealth("disk0", std::string("disk3"), capacity, free, 0, {}, 0, {}, false);
}

// The defaults let a test name only the sources it cares about. Kernel telemetry has no default,
// so each call states whether kernel counters are present.
DriveDiagnosticReport enrich(const DriveDiagnosticReport& report, std::optional<KernelDriverTelemetry> kernelTelemetry,
                             std::optional<USBBridgeTelemetry> usb = std::nullopt,
                             std::optional<PartitionContainerHealth> partition = std::nullopt,
                             std::optional<DriveHardwareCapabilities> capabilities = std::nullopt) {
    return SmartDiagnosticsEngine::enrichWithKernelAndBridgeTelemetry(report, kernelTelemetry, usb, partition,
                                                                      capabilities);
}

// Keeps the report's order, so comparing the result checks which alerts exist and also where
// enrichment placed them.
std::vector<std::string> alertIDs(const DriveDiagnosticReport& report) {
    std::vector<std::string> ids;
    for (const auto& alert : report.earlyFailureWarnings) ids.push_back(alert.id);
    return ids;
}

std::vector<std::string> rowCodes(const DriveDiagnosticReport& report) {
    std::vector<std::string> codes;
    for (const auto& row : report.attributes) codes.push_back(row.code);
    return codes;
}

// With no source at all, no score may be invented: the whole report compares equal and health
// stays empty instead of becoming an estimate.
TEST(KernelUSBContainerEnrichment, NothingToAddLeavesTheReportAlone) {
    const auto report = statusOnly(DriveMediumKind::sataSSD);
    const auto enriched = enrich(report, std::nullopt);
    EXPECT_EQ(enriched, report);
    EXPECT_FALSE(enriched.healthScore.has_value());
}

TEST(KernelUSBContainerEnrichment, StatusOnlyDriveWithOnlyHardwareFactsIsExcellent) {
    const auto report = enrich(statusOnly(DriveMediumKind::nvmeSSD), std::nullopt, std::nullopt, std::nullopt,
                               hardware(true, true));
    // 96 is the estimate when nothing counts against the drive; the penalties in the later
    // status-only tests are taken from it, unless kernel errors switch to a lower base.
    EXPECT_EQ(report.healthScore, 96);
    EXPECT_EQ(report.performanceScore, 100);
    EXPECT_EQ(report.healthGrade, DriveHealthGrade::excellent);
    EXPECT_EQ(rowCodes(report), (std::vector<std::string>{"HW-01", "HW-02"}));
    EXPECT_EQ(report.attributes[0].formattedValue, "4Kn (4096 B) · GPT");
    // The raw value carries the block size in bytes, while the formatted text also names the
    // partition scheme in short form.
    EXPECT_EQ(report.attributes[0].rawValue, 4096u);
    EXPECT_EQ(report.attributes[1].formattedValue, "ON (Supported)");
    EXPECT_EQ(report.attributes[1].remediationEN, "TRIM / UNMAP is enabled by the kernel.");
    EXPECT_EQ(report.trimSupported, true);
    EXPECT_EQ(report.hardwareCapabilities, hardware(true, true));
    EXPECT_TRUE(report.earlyFailureWarnings.empty());
}

// A hardware row stands on what was read: the half of the geometry row nobody read says so beside the half that was,
// a row of which nothing was read is "N/A" and has no verdict.
TEST(KernelUSBContainerEnrichment, HardwareRowsSayWhatWasNotRead) {
    struct Case {
        std::int64_t blockSize;
        std::string scheme;
        std::string geometry;
    };
    const Case cases[] = {
        {4096, "", "4Kn (4096 B) · partition table not read"},
        {0, "GUID_partition_scheme", "sector size not read · GPT"},
        {0, "", "N/A"},
    };
    for (const auto& c : cases) {
        // Starting with trim as nullopt keeps the second row at "N/A" in each case, so the
        // geometry row is the only one that varies.
        auto capabilities = hardware(true, std::nullopt);
        capabilities.physicalBlockSizeBytes = c.blockSize;
        capabilities.logicalBlockSizeBytes = c.blockSize;
        capabilities.partitionScheme = c.scheme;
        const auto report = enrich(statusOnly(DriveMediumKind::nvmeSSD), std::nullopt, std::nullopt, std::nullopt,
                                   capabilities);
        ASSERT_EQ(rowCodes(report), (std::vector<std::string>{"HW-01", "HW-02"}));
        EXPECT_EQ(report.attributes[0].formattedValue, c.geometry);
        // One half of the geometry is enough for the row to count as reported; it loses that
        // status only when both halves are missing.
        EXPECT_EQ(report.attributes[0].wasReported(), c.geometry != "N/A") << c.geometry;
        EXPECT_EQ(report.attributes[1].formattedValue, "N/A");
        EXPECT_FALSE(report.attributes[1].wasReported());
    }
    // The translation works on the finished row text and replaces the parts it knows, leaving the
    // figures alone.
    EXPECT_EQ(drevon::hardwareRowValueIn("512e (512/4096 B) · partition table not read", true),
              "512e (512/4096 B) · bölüm tablosu okunmadı");
    EXPECT_EQ(drevon::hardwareRowValueIn("ON (Supported)", true), "AÇIK (Destekleniyor)");
    // "OFFLINE" begins with "OFF" but must survive, so a plain substring replacement would break
    // this case by turning it into "KAPALILINE".
    EXPECT_EQ(drevon::hardwareRowValueIn("OFF · OFFLINE", true), "KAPALI · OFFLINE");
    EXPECT_EQ(drevon::hardwareRowValueIn("ON (Supported)", false), "ON (Supported)");
}

TEST(KernelUSBContainerEnrichment, KernelErrorsOnAnSSDWithoutSmartData) {
    // 68 − 16 for three errors, −10 for 12 ms; performance held at the error base of 45.
    const auto report = enrich(statusOnly(DriveMediumKind::sataSSD), kernel(3, 0, 500, 12), std::nullopt, std::nullopt,
                               hardware(true, true));
    EXPECT_EQ(report.healthScore, 42);
    EXPECT_EQ(report.performanceScore, 45);
    EXPECT_EQ(report.healthGrade, DriveHealthGrade::critical);
    // The kernel's error count also becomes the report's media error count, since this report had
    // no rows to supply one.
    EXPECT_EQ(report.mediaAndBadSectorCount, 3u);
    // The 12 ms latency lowers the score and marks its row, but raises no alert of its own.
    ASSERT_EQ(alertIDs(report), std::vector<std::string>{"kernel-io-errors"});
    const auto& alert = report.earlyFailureWarnings[0];
    EXPECT_EQ(alert.titleEN, "Kernel Recorded 3 Hardware I/O Error(s)!");
    EXPECT_EQ(alert.titleTR, "Çekirdek 3 Donanım G/Ç Hatası Kaydetti!");
    EXPECT_EQ(alert.detailEN, "The kernel's block driver reported 3 read error(s) and 0 write error(s) in this session — "
                              "direct evidence of bad media or failing controller.");
    EXPECT_TRUE(alert.suggestPelorin);

    EXPECT_EQ(rowCodes(report), (std::vector<std::string>{"KRN-01", "KRN-02", "KRN-03", "KRN-04", "KRN-05", "HW-01",
                                                           "HW-02"}));
    const auto& readErrors = report.attributes[0];
    EXPECT_EQ(readErrors.severity, Severity::critical);
    EXPECT_EQ(readErrors.normalizedValue, 40);
    EXPECT_EQ(readErrors.threshold, 0);
    EXPECT_TRUE(readErrors.isPreFail);
    EXPECT_EQ(readErrors.remediationEN, "Back up data immediately and run Surface Scan.");
    EXPECT_EQ(report.attributes[1].remediationEN, "Zero hardware write errors.");
    const auto& readLatency = report.attributes[3];
    // Latency rows store hundredths of a millisecond as an integer: 12.00 ms becomes 1200.
    EXPECT_EQ(readLatency.rawValue, 1200u);
    EXPECT_EQ(readLatency.formattedValue, "12.00 ms");
    EXPECT_EQ(readLatency.severity, Severity::warning);
    EXPECT_FALSE(readLatency.normalizedValue.has_value());
    // No write operations were recorded, so the mean has nothing to divide by and the row must
    // show 0.00 ms with an ok verdict.
    EXPECT_EQ(report.attributes[4].formattedValue, "0.00 ms");
    EXPECT_EQ(report.attributes[4].severity, Severity::ok);
}

TEST(KernelUSBContainerEnrichment, MechanicalDiskBehindASlowUSBBridge) {
    const auto report = enrich(statusOnly(DriveMediumKind::hdd), std::nullopt,
                               bridge(USBLinkSpeedTier::highSpeedUSB2, false, 500), std::nullopt, hardware(true, false));
    // The slow link, the missing UASP and the low current together cost 14 points, 96 − 14 = 82.
    // The missing TRIM adds nothing, because the medium is a spinning disk.
    EXPECT_EQ(report.healthScore, 82);
    EXPECT_EQ(report.performanceScore, 45);
    EXPECT_EQ(report.healthGrade, DriveHealthGrade::good);
    // Only the link and the power limit raise alerts. The legacy protocol is named in the first
    // alert's detail and flagged in its own row.
    ASSERT_EQ(alertIDs(report), (std::vector<std::string>{"usb-speed-bottleneck", "usb-low-power-hdd"}));
    const auto& bottleneck = report.earlyFailureWarnings[0];
    EXPECT_EQ(bottleneck.severity, Severity::advisory);
    EXPECT_EQ(bottleneck.titleEN, "USB Link Bottleneck Detected: Running at USB 2.0 (480 Mbps)");
    EXPECT_EQ(bottleneck.detailEN, "Connected via JMicron JMS578 (0x152D:0x0578) using BOT (Legacy Bulk-Only). A USB "
                                   "2.0 hub or charging cable caps transfers around ~35–42 MB/s instead of "
                                   "120–1000+ MB/s.");
    EXPECT_EQ(report.earlyFailureWarnings[1].titleTR, "Mekanik HDD İçin Düşük USB Port Güç Limiti (500 mA)");

    EXPECT_EQ(rowCodes(report), (std::vector<std::string>{"USB-01", "USB-02", "USB-03", "HW-01", "HW-02"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(report.attributes[i].severity, Severity::advisory) << i;
    EXPECT_EQ(report.attributes[0].rawValue, 2u);
    EXPECT_EQ(report.attributes[0].explanationEN,
              "Negotiated USB PHY link speed reported by the kernel's USB device (JMicron JMS578, 0x152D:0x0578).");
    EXPECT_EQ(report.attributes[1].formattedValue, "BOT (Bulk-Only)");
    EXPECT_EQ(report.attributes[2].formattedValue, "500 mA · 0 err");
    EXPECT_EQ(report.attributes[2].explanationTR, "USB portunun donanım akım limiti ve hat sayaçları (Aşırı "
                                                  "Akım: 0, Tanıma Hatası: 0, Bağlantı: 4).");
    // Without kernel rows the three USB rows fill indexes 0 to 2, so index 4 is the TRIM row.
    EXPECT_EQ(report.attributes[4].formattedValue, "OFF");
    EXPECT_EQ(report.trimSupported, false);
}

TEST(KernelUSBContainerEnrichment, EstimatedScoresFromKernelUSBContainerAndHardwareFacts) {
    struct Case {
        const char* name;
        DriveMediumKind kind;
        // A source given as {} is an empty optional, so each case isolates the facts it names.
        std::optional<KernelDriverTelemetry> kernel;
        std::optional<USBBridgeTelemetry> usb;
        std::optional<PartitionContainerHealth> partition;
        std::optional<DriveHardwareCapabilities> capabilities;
        // Seven kernel errors give 68 − 48 = 20, which fits 8 points for each error after the
        // first, as do the 16 points for three errors. A scored report with seven errors is capped
        // at 15, so seeing 20 here shows that the cap is not applied on top of an estimate.
        std::int64_t health;
        // Performance limits do not add up; the lowest one holds. In the last case 100 errors set
        // 45, and 30 ms of latency leaves it there.
        std::optional<std::int64_t> performance;
    };
    const auto ssd = DriveMediumKind::sataSSD;
    const auto hdd = DriveMediumKind::hdd;
    // Latency is judged by medium. An SSD loses 4 points at 4 ms and 18 at 25 ms, an unknown
    // medium loses 7 at 25 ms, and an HDD loses nothing at 17 ms but 20 at 65 ms. Nine reads at
    // 100 ms change nothing, because so small a sample gives no reliable mean. A container with 5%
    // free costs an SSD 5 points and an HDD none.
    const std::vector<Case> cases{
        {"read-only medium", ssd, {}, {}, {}, hardware(false, true), 91, 100},
        {"SSD without TRIM", ssd, {}, {}, {}, hardware(true, false), 94, 100},
        {"HDD without TRIM", hdd, {}, {}, {}, hardware(true, false), 96, 100},
        {"an estimate is not capped again for the same errors", ssd, kernel(7, 0, 5, 0), {}, {}, {}, 20, 45},
        {"retries on an SSD", ssd, kernel(0, 4, 500, 1), {}, {}, {}, 84, 75},
        {"nine operations are too few to judge latency", ssd, kernel(0, 0, 9, 100), {}, {}, {}, 96, 100},
        {"SSD at 4 ms", ssd, kernel(0, 0, 500, 4), {}, {}, {}, 92, 88},
        {"SSD at 25 ms", ssd, kernel(0, 0, 500, 25), {}, {}, {}, 78, 50},
        {"HDD at 17 ms", hdd, kernel(0, 0, 500, 17), {}, {}, {}, 96, 100},
        {"HDD at 65 ms", hdd, kernel(0, 0, 500, 65), {}, {}, {}, 76, 45},
        {"unknown medium at 25 ms", DriveMediumKind::unknown, kernel(0, 0, 500, 25), {}, {}, {}, 89, 78},
        {"USB 3 without UASP", ssd, {}, bridge(USBLinkSpeedTier::superSpeed5G, false, 900), {}, {}, 93, 78},
        {"full SSD container", ssd, {}, {}, container(1000, 50), {}, 91, 70},
        {"full HDD container", hdd, {}, {}, container(1000, 50), {}, 96, 100},
        {"never below 5", ssd, kernel(100, 0, 500, 30), {}, {}, hardware(false, false), 5, 45},
    };
    for (const auto& c : cases) {
        const auto report = enrich(statusOnly(c.kind), c.kernel, c.usb, c.partition, c.capabilities);
        EXPECT_EQ(report.healthScore, c.health) << c.name;
        EXPECT_EQ(report.performanceScore, c.performance) << c.name;
        // The grade is computed from the expected score, so a grade left over from before the
        // estimate would fail here.
        EXPECT_EQ(report.healthGrade, driveHealthGradeFrom(c.health)) << c.name;
    }
}

// A fast link without UASP costs points and marks the protocol row as advisory, yet it must not
// raise the bottleneck alert, which belongs to slow links.
TEST(KernelUSBContainerEnrichment, USBThreeWithoutUASPIsNoBottleneck) {
    const auto report = enrich(statusOnly(DriveMediumKind::sataSSD), std::nullopt,
                               bridge(USBLinkSpeedTier::superSpeed5G, false, std::nullopt));
    EXPECT_TRUE(report.earlyFailureWarnings.empty());
    EXPECT_EQ(rowCodes(report), (std::vector<std::string>{"USB-01", "USB-02"})) << "no port row without a current limit";
    EXPECT_EQ(report.attributes[0].severity, Severity::ok);
    EXPECT_EQ(report.attributes[1].severity, Severity::advisory);
}

TEST(KernelUSBContainerEnrichment, KernelErrorsCapAReportThatHasItsOwnScore) {
    auto report = enrich(scored(88), kernel(2, 0, 500, 0.2));
    // Errors set a ceiling here instead of subtracting from 88: two errors allow at most 55, and
    // seven allow 15, which is 8 points less for each of the five further errors.
    EXPECT_EQ(report.healthScore, 55);
    EXPECT_EQ(report.performanceScore, 50);
    EXPECT_EQ(report.healthGrade, DriveHealthGrade::warning);
    EXPECT_EQ(report.mediaAndBadSectorCount, 2u);
    EXPECT_EQ(alertIDs(report), (std::vector<std::string>{"kernel-io-errors", "ata-pending-sectors"}));
    EXPECT_EQ(report.attributes, samples::fullReport().attributes) << "rows of a scored report stay";
    EXPECT_EQ(report.recommendationsEN, samples::fullReport().recommendationsEN);

    EXPECT_EQ(enrich(scored(88), kernel(7, 0, 500, 0.2)).healthScore, 15);
    // A ceiling may only lower a score. One error would allow more than 10, so the drive's own 10
    // stands.
    EXPECT_EQ(enrich(scored(10), kernel(1, 0, 500, 0.2)).healthScore, 10);

    // A missing performance score is filled with the error ceiling of 50 and does not stay empty.
    auto noPerformance = scored(88);
    noPerformance.performanceScore.reset();
    EXPECT_EQ(enrich(noPerformance, kernel(1, 0, 500, 0.2)).performanceScore, 50);
}

TEST(KernelUSBContainerEnrichment, RetriesLowerPerformanceUnlessThereAreErrors) {
    auto report = enrich(scored(88), kernel(0, 4, 500, 0.2));
    // Retries leave a measured health score untouched, though the same four retries take an
    // estimate from 96 to 84.
    EXPECT_EQ(report.healthScore, 88);
    EXPECT_EQ(report.performanceScore, 75);
    // The retry alert goes behind the report's existing alert, whereas the error alert goes in
    // front of it.
    EXPECT_EQ(alertIDs(report), (std::vector<std::string>{"ata-pending-sectors", "kernel-io-retries"}));
    EXPECT_EQ(report.earlyFailureWarnings[1].severity, Severity::warning);
    EXPECT_EQ(report.earlyFailureWarnings[1].titleEN, "Kernel Performed 4 Storage I/O Retries");

    // Four retries are still present, but one error silences the retry alert, so the same trouble
    // is not announced twice.
    report = enrich(scored(88), kernel(1, 4, 500, 0.2));
    EXPECT_EQ(alertIDs(report), (std::vector<std::string>{"kernel-io-errors", "ata-pending-sectors"}));
}

TEST(KernelUSBContainerEnrichment, PortBusErrorsRaiseAnAlertWhoseSeverityFollowsOverCurrent) {
    auto usb = bridge(USBLinkSpeedTier::superSpeed10G, true, 900);
    usb.portEnumerationFailures = 3;
    auto report = enrich(statusOnly(DriveMediumKind::sataSSD), std::nullopt, usb);
    EXPECT_EQ(report.healthScore, 79);  // 96 − (3 × 3 + 8)
    EXPECT_EQ(report.performanceScore, 65);
    ASSERT_EQ(alertIDs(report), std::vector<std::string>{"usb-port-bus-errors"});
    EXPECT_EQ(report.earlyFailureWarnings[0].severity, Severity::warning);
    EXPECT_EQ(report.earlyFailureWarnings[0].titleEN, "USB Port Hardware Bus/Power Faults Recorded (3 events)");
    EXPECT_EQ(report.earlyFailureWarnings[0].detailEN,
              "The USB port recorded Over-Current=0, Enumeration Failures=3, Address Failures=0, EOF2=0.");
    EXPECT_EQ(report.attributes[2].formattedValue, "900 mA · 3 err");
    EXPECT_EQ(report.attributes[2].severity, Severity::warning);

    // The three enumeration failures remain set, so this makes four events: 96 − (4 × 3 + 8) = 76.
    // A single over-current event is enough to raise the alert from warning to critical.
    usb.portOverCurrentCount = 1;
    report = enrich(statusOnly(DriveMediumKind::sataSSD), std::nullopt, usb);
    EXPECT_EQ(report.earlyFailureWarnings[0].severity, Severity::critical);
    EXPECT_EQ(report.healthScore, 76);

    // Adding the other four events to the largest 64-bit value would overflow, so the sum has to
    // be limited. The penalty also stops at 22 points, which gives 96 − 22 = 74.
    usb.portEOF2Violations = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(enrich(statusOnly(DriveMediumKind::sataSSD), std::nullopt, usb).healthScore, 74);
}

TEST(KernelUSBContainerEnrichment, NearlyFullSSDContainer) {
    // 8,040 of 100,000 is 8.04%, which checks that the title rounds to one decimal; the Turkish
    // title puts the percent sign before the number.
    const auto partition = container(100'000, 8'040);
    auto report = enrich(scored(88), std::nullopt, std::nullopt, partition);
    EXPECT_EQ(report.performanceScore, 70);
    EXPECT_EQ(report.partitionHealth, partition);
    ASSERT_EQ(alertIDs(report).back(), "ssd-low-free-space");
    EXPECT_EQ(report.earlyFailureWarnings.back().titleEN, "Low SSD Free Space (8.0% free) — Accelerated Flash Wear");
    EXPECT_EQ(report.earlyFailureWarnings.back().titleTR, "Düşük SSD Boş Alanı (%8.0 boş) — Hızlanan Flash Aşınması");

    // The same container on a spinning disk changes neither performance nor alerts, since the
    // warning is about flash wear.
    auto spinning = scored(88);
    spinning.mediumKind = DriveMediumKind::hdd;
    report = enrich(spinning, std::nullopt, std::nullopt, partition);
    EXPECT_EQ(report.performanceScore, 100);
    EXPECT_EQ(alertIDs(report), std::vector<std::string>{"ata-pending-sectors"});
}

TEST(KernelUSBContainerEnrichment, GradeSerialTrimAndSectionsAfterEnrichment) {
    // The grade is set to one that the score of 10 would not give, so the test can tell a
    // recomputed grade from a kept one.
    auto failing = scored(10);
    failing.healthGrade = DriveHealthGrade::failing;
    auto report = enrich(failing, std::nullopt, std::nullopt, std::nullopt, hardware(true, std::nullopt));
    EXPECT_EQ(report.healthGrade, DriveHealthGrade::critical) << "the grade follows the score";
    EXPECT_EQ(report.trimSupported, true) << "an unknown flag keeps the report's";
    EXPECT_FALSE(report.kernelTelemetry.has_value()) << "sections not given are cleared";
    EXPECT_FALSE(report.usbBridge.has_value());
    EXPECT_EQ(report.sampledAt, failing.sampledAt);

    report = enrich(scored(88), kernel(0, 0, 5, 0.1));
    // Hardware facts behave differently from kernel and USB sections: when none are passed in, the
    // report's own survive.
    EXPECT_EQ(report.hardwareCapabilities, samples::fullReport().hardwareCapabilities) << "kept when none is given";

    auto unnamed = statusOnly(DriveMediumKind::hdd);
    // The bridge's serial number only fills a gap. The second check shows that a serial already in
    // the report wins over the bridge's.
    unnamed.serialNumber.clear();
    const auto usb = bridge(USBLinkSpeedTier::superSpeed5G, true, 900);
    EXPECT_EQ(enrich(unnamed, std::nullopt, usb).serialNumber, "0000000000001A2B");
    EXPECT_EQ(enrich(statusOnly(DriveMediumKind::hdd), std::nullopt, usb).serialNumber, "0ba0147a2c3e4f01");
}

TEST(KernelUSBContainerEnrichment, GeneratedRowsForRetriesLatencyAndUnknownLinks) {
    auto telemetry = kernel(0, 12, 500, 20);
    telemetry.writeRetries = 8;
    telemetry.writeOperations = 100;
    // 3,004,900 ns is 3.0049 ms, so the row must show 3.00 ms and store 300, dropping the rest.
    telemetry.totalWriteTimeNs = 100 * 3'004'900;
    auto report = enrich(statusOnly(DriveMediumKind::hdd), telemetry, bridge(USBLinkSpeedTier::unknown, true, 900));
    const auto& retries = report.attributes[2];
    EXPECT_EQ(retries.formattedValue, "12 / 8");
    // The raw value adds both directions, 12 + 8 = 20, while the text keeps them apart.
    EXPECT_EQ(retries.rawValue, 20u);
    EXPECT_EQ(retries.normalizedValue, 10);
    EXPECT_EQ(retries.severity, Severity::warning);
    EXPECT_FALSE(retries.isPreFail);
    EXPECT_EQ(report.attributes[3].severity, Severity::advisory) << "20 ms is slow for a disk that spins";
    EXPECT_EQ(report.attributes[3].remediationEN, "Elevated latency can signal weak sectors or bus congestion.");
    EXPECT_EQ(report.attributes[4].formattedValue, "3.00 ms");
    EXPECT_EQ(report.attributes[4].rawValue, 300u);
    // Five kernel rows come first, so index 5 is the link row and index 7 the port row. An unknown
    // speed falls back to plain "USB" with raw value 0 and is not treated as a slow link.
    EXPECT_EQ(report.attributes[5].formattedValue, "USB");
    EXPECT_EQ(report.attributes[5].rawValue, 0u);
    EXPECT_EQ(report.attributes[5].severity, Severity::ok);
    EXPECT_EQ(report.attributes[7].severity, Severity::ok) << "900 mA is enough for a disk that spins";
}

}  // namespace
