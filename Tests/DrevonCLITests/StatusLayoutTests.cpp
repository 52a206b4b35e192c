/*
 * Builds drive reports by hand, turns them into the text lines of the status listing with
 * statusDriveLines, and compares those lines whole or by their start and end. bareReport gives a
 * starting point with nothing measured, and most tests then fill in just the part whose line they
 * check. The identity and health lines come first, so the line of an added part is found from
 * index 2 on. Two tests take a longer path: SmartDiagnosticsEngine first makes their report, from
 * kernel counters or from smartctl JSON.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DrevonCLI/StatusLayout.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"

namespace {

using namespace drevon;
using drevon::cli::statusDriveLines;

// An external disk without S.M.A.R.T.: no score, no temperature, nothing but its identity.
DriveDiagnosticReport bareReport() {
    // The spaces around the media name are there to be trimmed: the tests expect "Generic Flash".
    // Sizes are decimal, so 64,000,000,000 bytes print as 64.00 GB. A value changed here changes
    // the expected text of several tests.
    DriveDiagnosticReport report;
    report.id = "disk5";
    report.physicalDisk.id = "disk5";
    report.physicalDisk.mediaName = "  Generic Flash  ";
    report.physicalDisk.sizeBytes = 64'000'000'000;
    report.mediumKind = DriveMediumKind::usbFlash;
    report.smartSource = SmartTelemetrySource::unavailableUSBBridge;
    report.healthGrade = DriveHealthGrade::unknown;
    return report;
}

// Looks at the start of each line only, so a caller can leave the rest open; the leading spaces
// are part of the match.
bool containsLine(const std::vector<std::string>& lines, std::string_view prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.starts_with(prefix); });
}

// A part without data adds no line of its own, while a value missing inside the health line shows
// as a dash. Comparing the whole vector catches an extra line as well as a wrong word.
TEST(StatusLayout, DriveWithoutReadingsShowsPlaceholders) {
    EXPECT_EQ(statusDriveLines(bareReport(), std::nullopt, std::nullopt),
              (std::vector<std::string>{
                  "[disk5] Generic Flash (64.00 GB, USB / SD Flash)",
                  "    Health: N/A (S.M.A.R.T. Unavailable) | Temp: — | Wear: — | TBW: — | Source: Kernel I/O & USB "
                  "Telemetry",
              }));
}

TEST(StatusLayout, LabelPartOnlyForANoteWithALabel) {
    const auto report = bareReport();
    const auto identity = [&](std::string label, std::string location) {
        return statusDriveLines(report, DriveUserNote("key", label, location, "", {}), std::nullopt).front();
    };
    // Quotes inside the label are printed as they are, not escaped, so two of them stand before
    // the closing bracket.
    EXPECT_EQ(identity("Backup \"A\"", ""), "[disk5] Generic Flash [\"Backup \"A\"\"] (64.00 GB, USB / SD Flash)");
    EXPECT_EQ(identity("", "Office shelf"), "[disk5] Generic Flash (64.00 GB, USB / SD Flash)");

    // The model name from the NVMe telemetry takes the place of the disk's media name.
    auto nvme = report;
    nvme.nvmeTelemetry.emplace().modelName = "APPLE SSD AP1024Z";
    EXPECT_EQ(statusDriveLines(nvme, std::nullopt, std::nullopt).front(),
              "[disk5] APPLE SSD AP1024Z (64.00 GB, USB / SD Flash)");
}

TEST(StatusLayout, UsbBridgeShowsPortPartOnlyWithACurrentLimit) {
    auto report = bareReport();
    // A reference into the report: what is set through it further down is seen by the second call.
    auto& usb = report.usbBridge.emplace();
    usb.linkSpeed = USBLinkSpeedTier::highSpeedUSB2;
    usb.bridgeChipsetGuess = "JMicron JMS578";
    usb.vendorID = 0x152d;
    usb.productID = 0x0578;
    usb.portOverCurrentCount = 2;
    usb.portEOF2Violations = 1;
    // Bus errors are already counted at this point, yet the expected line has no port part,
    // because that depends on the current limit.
    const auto withoutLimit = statusDriveLines(report, std::nullopt, std::nullopt);
    EXPECT_EQ(withoutLimit[2], "    USB Bridge: USB 2.0 (480 Mbps) | BOT (Legacy Bulk-Only) | JMicron JMS578 (" +
                                   usb.vidPidHex() + ")");

    usb.portCurrentLimitMA = 500;
    usb.serialNumber = "S3";
    const auto withLimit = statusDriveLines(report, std::nullopt, std::nullopt);
    // The 3 is the sum of 2 over-current events and 1 EOF2 violation.
    EXPECT_TRUE(withLimit[2].ends_with(" | Port 500 mA (3 bus err) | SN S3")) << withLimit[2];
}

TEST(StatusLayout, ContainerAndHardwareLines) {
    auto report = bareReport();
    report.partitionHealth = PartitionContainerHealth("disk5", "disk6", 0, 10, 0, {}, 0, {}, false);
    auto& hardware = report.hardwareCapabilities.emplace();
    hardware.nandArchitecture.emplace().controllerClass = "AppleANS2Controller";
    const auto lines = statusDriveLines(report, std::nullopt, std::nullopt);
    // Two base lines, then one each for the container, the hardware and the NAND. The test must
    // stop here on a shorter list, since the lines up to index 4 are read next.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "    APFS Info:  0.0% free (10 B) | FileVault: OFF | Snapshots: 0 | Volumes: 0");
    EXPECT_EQ(lines[3], "    Hardware:   Sectors — | Table: — | Features: Standard Block I/O");
    EXPECT_TRUE(lines[4].starts_with("    NAND X-Ray: "));
    EXPECT_TRUE(lines[4].ends_with(" | Controller: AppleANS2Controller"));  // no chip id, no die name
}

TEST(StatusLayout, BaselineLineOnlyWhenSomethingChanged) {
    const auto report = bareReport();
    DriveBaselineDelta delta;
    // A delta that is present but empty adds no line, just like no delta.
    EXPECT_FALSE(containsLine(statusDriveLines(report, std::nullopt, delta), "    Baseline"));

    delta.healthDelta = -7;
    delta.newBadSectors = 12;
    // 1,234,000,000 bytes come out as +1.23 GB. Gains get a plus sign, a loss keeps its minus.
    delta.addedWrittenBytes = 1'234'000'000;
    // The drive keeps no kernel error counters: no change of them is "+0".
    EXPECT_EQ(statusDriveLines(report, std::nullopt, delta).back(),
              "    Baseline Δ: Health -7% | New Bad Sectors: +12 | New Kernel Err: — | Added TBW: +1.23 GB");
}

TEST(StatusLayout, AllWarningsButOnlyTheFirstTenAttributes) {
    auto report = bareReport();
    // Even numbers are critical and odd ones advisory, so the first two warnings show one label
    // each.
    for (int i = 0; i < 12; ++i) {
        FailurePredictionAlert alert;
        alert.severity = i % 2 == 0 ? SmartAttributeSeverity::critical : SmartAttributeSeverity::advisory;
        alert.titleEN = "Finding " + std::to_string(i);
        report.earlyFailureWarnings.push_back(alert);
    }
    for (int i = 0; i < 25; ++i) {
        SmartAttributeItem row;
        row.code = "ID " + std::to_string(100 + i);
        row.nameEN = "Attribute";
        row.formattedValue = std::to_string(i);
        row.severity = SmartAttributeSeverity::warning;
        report.attributes.push_back(row);
    }
    const auto lines = statusDriveLines(report, std::nullopt, std::nullopt);
    // The 12 warnings take indexes 2 to 13, so the first attribute stands at 14 and the tenth, ID
    // 109, at 23; the other 15 are dropped.
    ASSERT_EQ(lines.size(), 2u + 12u + 10u);
    EXPECT_EQ(lines[2], "    ⚠ [CRITICAL] Finding 0");
    EXPECT_EQ(lines[3], "    ⚠ [ADVISORY] Finding 1");
    EXPECT_EQ(lines[14], "      • ID 100 Attribute: 0 [WARNING]");
    EXPECT_EQ(lines.back(), "      • ID 109 Attribute: 9 [WARNING]");
}

// A virtio or NVMe disk on Linux keeps no error or retry counters: its rows say so instead of a healthy zero,
// while the scores read them as 0 as before.
TEST(StatusLayout, CountersADriverDoesNotKeepAreNotShownAsZero) {
    // 80,000,000 ns over 40 reads is 2,000,000 ns each, the 2.00 ms expected below. With no writes
    // the write latency is 0.00.
    const KernelDriverTelemetry kept{.bsdName = "disk5", .readOperations = 40, .totalReadTimeNs = 80'000'000};
    auto unkept = kept;
    unkept.errorCountersReported = false;
    const auto enrich = [](const KernelDriverTelemetry& kernel) {
        return SmartDiagnosticsEngine::enrichWithKernelAndBridgeTelemetry(bareReport(), kernel, std::nullopt,
                                                                          std::nullopt, std::nullopt);
    };
    const auto reported = enrich(kept);
    const auto unreported = enrich(unkept);
    // The two inputs differ in the flag alone, so equal scores show that it does not reach them.
    EXPECT_EQ(unreported.healthScore, reported.healthScore);
    EXPECT_EQ(unreported.performanceScore, reported.performanceScore);

    const auto lines = statusDriveLines(unreported, std::nullopt, std::nullopt);
    EXPECT_EQ(lines[2], "    Kernel I/O: Errors and Retries not reported by this driver | Avg Latency R/W=2.00/0.00 ms");
    for (const char* row : {"      • KRN-01 Kernel Hardware Read Errors: not reported by this driver",
                            "      • KRN-02 Kernel Hardware Write Errors: not reported by this driver",
                            "      • KRN-03 Kernel I/O Retries (Read / Write): not reported by this driver"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), row), lines.end()) << row;
    }
    const auto measured = statusDriveLines(reported, std::nullopt, std::nullopt);
    // The same zeros, now from a driver that keeps the counters, are printed as measured values.
    EXPECT_EQ(measured[2], "    Kernel I/O: Errors R/W=0/0 | Retries R/W=0/0 | Avg Latency R/W=2.00/0.00 ms");
    EXPECT_TRUE(containsLine(measured, "      • KRN-01 Kernel Hardware Read Errors: 0 [OK]"));
}

}  // namespace

namespace {

TEST(StatusLayout, LifeLeftRowShowsItsNormalizedValueBesideTheVendorCounter) {
    // A Samsung SSD keeps its P/E cycles in ID 177's raw value; its name promises the life left.
    const std::string json = R"({"smart_status": {"passed": true}, "model_name": "Samsung SSD 870 EVO 1TB",
        "ata_smart_attributes": {"table": [
            {"id": 177, "name": "Wear_Leveling_Count", "value": 81, "worst": 81, "thresh": 0,
             "raw": {"value": 278, "string": "278"}},
            {"id": 9, "name": "Power_On_Hours", "value": 99, "worst": 99, "thresh": 0,
             "raw": {"value": 5120, "string": "5120"}}]}})";
    auto disk = ferrow::PhysicalDiskInfo{};
    disk.id = "disk2";
    const auto report = SmartDiagnosticsEngine::parseSmartctlJSON(std::vector<std::uint8_t>(json.begin(), json.end()),
                                                                  disk, SmartMonitorSettings{});
    ASSERT_TRUE(report);
    const auto lines = statusDriveLines(*report, std::nullopt, std::nullopt);
    // The percentage is the normalized 81, with the raw 278 beside it, while the hours row takes
    // the raw 5120 and not the normalized 99. Both prefixes end at the bracket, which leaves the
    // severity open.
    EXPECT_TRUE(containsLine(lines, "      • ID 177 SSD Life Left / Media Wearout: 81% (raw 278) [")) << lines.back();
    EXPECT_TRUE(containsLine(lines, "      • ID 009 Power-On Hours: 5120 ["));
}

}  // namespace
