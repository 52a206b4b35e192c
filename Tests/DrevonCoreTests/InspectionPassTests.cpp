#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"

namespace {

using namespace drevon;

std::vector<DriveDiagnosticReport> inspect(const std::string& machine) {
    testsupport::ScopedEnv fixture(std::string(host::kHostFixtureVariable),
                                   testsupport::machineFolder(machine).string());
    return SmartDiagnosticsEngine().inspectAllDrives(SmartMonitorSettings());
}

std::vector<std::string> idsOf(const std::vector<DriveDiagnosticReport>& reports) {
    std::vector<std::string> ids;
    for (const auto& report : reports) ids.push_back(report.id);
    return ids;
}

bool hasVolume(const DriveDiagnosticReport& report, const std::string& id) {
    const auto& volumes = report.physicalDisk.volumes;
    return std::count_if(volumes.begin(), volumes.end(), [&](const auto& v) { return v.id == id; }) == 1;
}

TEST(InspectionPass, NVMeMachineScoresItsInternalDiskFromTheHealthLog) {
    const auto reports = inspect("macbook-pro-nvme");
    ASSERT_EQ(idsOf(reports), std::vector<std::string>{"disk0"});
    const auto& report = reports[0];
    EXPECT_EQ(report.smartSource, SmartTelemetrySource::nativeIOKitNVMe);
    EXPECT_EQ(report.mediumKind, DriveMediumKind::nvmeSSD);
    EXPECT_TRUE(report.nvmeTelemetry);
    EXPECT_TRUE(report.physicalDisk.containsBootVolume);
    EXPECT_TRUE(hasVolume(report, "disk3s1"));  // the system container's volumes join the physical disk
    ASSERT_TRUE(report.partitionHealth);
    EXPECT_EQ(report.partitionHealth->containerReference, "disk3");
    EXPECT_EQ(report.partitionHealth->localSnapshotCount, 3);
    ASSERT_TRUE(report.hardwareCapabilities);
    EXPECT_TRUE(report.healthScore);
}

TEST(InspectionPass, MacMiniPutsTheFailingDiskFirstAndTakesEachDisksBestSource) {
    const auto reports = inspect("mac-mini-usb-ssd-failing-hdd");
    ASSERT_EQ(idsOf(reports), (std::vector<std::string>{"disk1", "disk0", "disk3"}));
    EXPECT_TRUE(reports[0].hasCriticalRisk());
    EXPECT_EQ(reports[0].smartSource, SmartTelemetrySource::nativeIOKitATA);
    EXPECT_EQ(reports[1].smartSource, SmartTelemetrySource::nativeIOKitATA);
    EXPECT_TRUE(reports[1].physicalDisk.containsBootVolume);
    EXPECT_EQ(reports[2].smartSource, SmartTelemetrySource::smartctlJSON);
    EXPECT_TRUE(reports[2].usbBridge);
    // Only the boot disk's container carries the snapshots of "/".
    for (const auto& report : reports) {
        if (report.partitionHealth && report.id != "disk0") {
            EXPECT_EQ(report.partitionHealth->localSnapshotCount, 0);
        }
    }
}

TEST(InspectionPass, DiskImagesAreNotInspected) {
    EXPECT_EQ(idsOf(inspect("macbook-air-disk-image")), std::vector<std::string>{"disk0"});
}

// The system's tools, except that smartctl is not installed.
class ToolsWithoutSmartctl final : public ExternalToolRunner {
public:
    bool isExecutableFile(const std::filesystem::path& path) const override {
        return path.filename() != "smartctl" && ExternalToolRunner::system()->isExecutableFile(path);
    }
    vyra::VyraProcessResult run(const std::filesystem::path& executable,
                                const std::vector<std::string>& arguments) const override {
        return ExternalToolRunner::system()->run(executable, arguments);
    }
};

TEST(InspectionPass, DisksWithoutReadableSmartGetStatusOnlyReports) {
    const auto machine = testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd");
    testsupport::ScopedEnv fixture(std::string(host::kHostFixtureVariable), machine.string());
    testsupport::ScopedEnv path("PATH", "/nonexistent");
    // The system now calls both internal disks failing; neither their pages nor smartctl can be read.
    std::string tree = host::readFileIfExists(machine / "ioreg.json").value_or("");
    for (auto at = tree.find("\"Verified\""); at != std::string::npos; at = tree.find("\"Verified\"", at))
        tree.replace(at, 10, "\"Failing\"");
    const RegistrySource failing = [tree] { return host::decodeIORegistryJson(tree); };
    const RegistrySource empty = [] { return host::IORegistry(); };
    const SmartDiagnosticsEngine engine(pelorin::FastDiskDiscoveryService(),
                                        NativeNVMeExtendedReader(empty, [] { return nullptr; }),
                                        NativeATASmartReader(empty, [] { return nullptr; }),
                                        KernelDriverTelemetryReader(failing), PartitionHealthInspector(), failing,
                                        std::make_shared<ToolsWithoutSmartctl>());
    const auto reports = engine.inspectAllDrives(SmartMonitorSettings());
    ASSERT_EQ(idsOf(reports), (std::vector<std::string>{"disk0", "disk1", "disk3"}));

    for (const auto& report : {reports[0], reports[1]}) {
        EXPECT_EQ(report.smartSource, SmartTelemetrySource::diskutilBasic);
        EXPECT_EQ(report.smartStatusRaw, "Failing");
        EXPECT_EQ(report.healthGrade, DriveHealthGrade::critical);  // graded again by the enrichment
        const auto& alerts = report.earlyFailureWarnings;
        EXPECT_TRUE(std::any_of(alerts.begin(), alerts.end(),
                                [](const auto& alert) { return alert.id == "diskutil-smart-failing"; }));
        EXPECT_TRUE(report.recommendationsEN.empty());
    }
    const auto& usb = reports[2];
    EXPECT_EQ(usb.smartSource, SmartTelemetrySource::unavailableUSBBridge);
    EXPECT_EQ(usb.smartStatusRaw, "Not Supported");
    EXPECT_FALSE(usb.healthGrade == DriveHealthGrade::critical || usb.healthGrade == DriveHealthGrade::failing);
    ASSERT_EQ(usb.recommendationsEN.size(), 2u);
    EXPECT_TRUE(usb.recommendationsEN[1].starts_with("Optional tip: Installing smartmontools"));
    EXPECT_EQ(usb.recommendationsTR.size(), 2u);
}

}  // namespace
