#pragma once
// The diagnostics engine: turns what the readers gather about one physical disk into a scored,
// explained drive report. The scoring members are pure functions of their inputs (plus the clock
// for a report's sampling time); they keep no state and never throw.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Engine/ATASmartKnowledgeBase.hpp"
#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"

namespace drevon {

class SmartDiagnosticsEngine {
public:
    // ---- Scoring ----

    // Daily writes in decimal gigabytes per powered-on day; remaining life in days (at most 3650).
    struct LifespanEstimate {
        std::optional<double> dailyWriteGB;
        std::optional<std::int64_t> remainingDays;
    };

    // Scores the SMART / Health log of an NVMe controller.
    static DriveDiagnosticReport evaluateNVMeReport(const ferrow::PhysicalDiskInfo& disk,
                                                    const NVMeExtendedTelemetry& nvme,
                                                    const std::string& smartStatusRaw,
                                                    std::optional<bool> trimSupported,
                                                    const SmartMonitorSettings& settings);

    // Scores an ATA S.M.A.R.T. reading in smartctl's JSON shape; nothing when the bytes are not a
    // JSON object or hold neither attributes nor an overall status.
    static std::optional<DriveDiagnosticReport> parseSmartctlJSON(const std::vector<std::uint8_t>& data,
                                                                  const ferrow::PhysicalDiskInfo& disk,
                                                                  const SmartMonitorSettings& settings);

    // Lets the kernel, USB, container and hardware facts of the disk change the report; a report
    // without a health score gets one estimated from those facts.
    static DriveDiagnosticReport enrichWithKernelAndBridgeTelemetry(
        const DriveDiagnosticReport& report, const std::optional<KernelDriverTelemetry>& kernelTelemetry,
        const std::optional<USBBridgeTelemetry>& usbBridge,
        const std::optional<PartitionContainerHealth>& partitionHealth,
        const std::optional<DriveHardwareCapabilities>& hardwareCapabilities);

    // Merges the verdict of a surface scan of the drive into its report.
    static DriveDiagnosticReport applySurfaceScanVerdict(const DriveDiagnosticReport& report,
                                                         const SurfaceScanSummary& summary);

    static LifespanEstimate estimateRemainingLifespan(std::optional<std::int64_t> wearPercent,
                                                      std::optional<std::uint64_t> powerOnHours,
                                                      std::optional<double> totalBytesWritten);

    // Always the short Turkish form: "5 saat", "50 s (2g 2s)", "10000 s (1.1 yıl)".
    static std::string formatPowerOnHours(std::uint64_t hours);

private:
    static ATAAttributeMeta ataAttributeKnowledge(std::int64_t id, std::string_view fallbackName);
    static std::vector<SmartAttributeItem> buildKernelAndUSBDiagnosticAttributes(
        DriveMediumKind mediumKind, const std::optional<KernelDriverTelemetry>& kernelTelemetry,
        const std::optional<USBBridgeTelemetry>& usbBridge,
        const std::optional<DriveHardwareCapabilities>& hardwareCapabilities);
};

}  // namespace drevon
