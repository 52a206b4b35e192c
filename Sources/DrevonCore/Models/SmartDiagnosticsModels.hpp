#pragma once
// The drive report and what it is made of: attribute rows, early-failure alerts and the NVMe
// health-log record. Its kernel, USB, container and hardware sections have headers of their own.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"
#include "HostPlatform/JsonFwd.hpp"

namespace drevon {

// ---- Attribute rows and early-failure alerts ----

// One row of a drive's attribute table: an ATA attribute, an NVMe health-log field or a value
// derived from kernel or USB counters. The vendor values exist for ATA rows only.
struct SmartAttributeItem {
    std::string id;
    std::optional<std::int64_t> attributeID;
    std::string code;
    std::string nameEN;
    std::string nameTR;
    SmartAttributeCategory category = SmartAttributeCategory::reliability;
    std::uint64_t rawValue = 0;
    std::string formattedValue;
    std::optional<std::int64_t> normalizedValue;
    std::optional<std::int64_t> worstValue;
    std::optional<std::int64_t> threshold;
    bool isPreFail = false;
    SmartAttributeSeverity severity = SmartAttributeSeverity::ok;
    std::string explanationEN;
    std::string explanationTR;
    std::string remediationEN;
    std::string remediationTR;

    // False for a row whose value the source does not keep or nobody read ("N/A"): its value says so, and it has
    // no verdict.
    bool wasReported() const {
        return formattedValue != kCountersNotReportedEN && formattedValue != kValueNotAvailable.en;
    }
    // The row's severity stands on what was read: a row of which a part was not read ("512 B · partition table
    // not read") keeps its value but has no verdict either.
    bool hasVerdict() const;

    bool operator==(const SmartAttributeItem&) const = default;
};

void toJson(host::Json& out, const SmartAttributeItem& value);
void fromJson(const host::Json& in, SmartAttributeItem& value);

// The NVMe power-on row, whose stored value is the Turkish power-on text.
inline constexpr std::string_view kPowerOnHoursRowID = "nvme-poh";

// The NVMe temperature row, whose stored value names the sensors in Turkish: "40 °C (Sensörler: 40°C, 47°C)".
inline constexpr std::string_view kNvmeTemperatureRowID = "nvme-temp";

// Power-on hours in short words of the language: "612 s (25g 12s)", "41733 s (4.8 yıl)" in Turkish, "612 h (25d
// 12h)", "41733 h (4.8 yrs)" in English. The Turkish form is the one rows store.
std::string powerOnHoursText(std::uint64_t hours, bool turkish);

// A row's value as a page or screen of the language shows it: the stored value, with what this system wrote in
// English (a counter not reported, a half not read) or in Turkish (the power-on time, the sensors' word) said in the
// language.
std::string attributeValueIn(const SmartAttributeItem& row, bool turkish);

struct FailurePredictionAlert {
    std::string id;  // lower-case words joined by hyphens, naming the finding
    SmartAttributeSeverity severity = SmartAttributeSeverity::ok;
    std::string titleEN;
    std::string titleTR;
    std::string detailEN;
    std::string detailTR;
    std::string actionEN;
    std::string actionTR;
    // The finding threatens the data: the interface offers to hand the drive to the rescue application.
    bool suggestPelorin = false;

    bool operator==(const FailurePredictionAlert&) const = default;
};

void toJson(host::Json& out, const FailurePredictionAlert& value);
void fromJson(const host::Json& in, FailurePredictionAlert& value);

// ---- NVMe health log ----

// The critical-warning byte of the NVMe health log. Bits 5 to 7 count as a warning but have no text.
struct NVMeCriticalWarningFlags {
    std::uint8_t rawMask = 0;

    bool spareBelowThreshold() const { return (rawMask & 0x01) != 0; }
    bool temperatureExceeded() const { return (rawMask & 0x02) != 0; }
    bool reliabilityDegraded() const { return (rawMask & 0x04) != 0; }
    bool readOnlyMode() const { return (rawMask & 0x08) != 0; }
    bool volatileBackupFailed() const { return (rawMask & 0x10) != 0; }
    bool hasAnyWarning() const { return rawMask != 0; }
    // Texts of the set named bits, from bit 0 up.
    std::vector<std::string> activeDescriptionsEN() const;
    std::vector<std::string> activeDescriptionsTR() const;

    bool operator==(const NVMeCriticalWarningFlags&) const = default;
};

void toJson(host::Json& out, const NVMeCriticalWarningFlags& value);
void fromJson(const host::Json& in, NVMeCriticalWarningFlags& value);

// The SMART / Health Information log of one NVMe controller: the low 64 bits of its 128-bit
// counters, and byte totals in place of its data-unit counts.
struct NVMeExtendedTelemetry {
    std::string id;
    std::optional<std::string> bsdName;
    std::string modelName;
    std::string serialNumber;
    std::string firmwareRevision;
    NVMeCriticalWarningFlags criticalWarning;
    std::int64_t compositeTempCelsius = 0;
    std::vector<std::int64_t> sensorTempsCelsius;
    std::int64_t availableSparePercent = 0;
    std::int64_t availableSpareThreshold = 0;
    std::int64_t percentageUsed = 0;  // may pass 100
    double totalBytesRead = 0;
    double totalBytesWritten = 0;
    std::uint64_t hostReadCommands = 0;
    std::uint64_t hostWriteCommands = 0;
    std::uint64_t controllerBusyMinutes = 0;
    std::uint64_t powerCycles = 0;
    std::uint64_t powerOnHours = 0;
    std::uint64_t unsafeShutdowns = 0;
    std::uint64_t mediaErrors = 0;
    std::uint64_t errorLogEntries = 0;
    std::uint32_t warningTempMinutes = 0;
    std::uint32_t criticalTempMinutes = 0;
    std::uint32_t thermalMgmtTemp1Count = 0;
    std::uint32_t thermalMgmtTemp2Count = 0;
    std::chrono::system_clock::time_point sampledAt{};

    NVMeExtendedTelemetry() = default;
    // Brings the spare percentages into 0…100, the percentage used into 0…255 and the byte totals
    // to at least 0 (not-a-number included); a decoded record keeps what it read.
    NVMeExtendedTelemetry(std::string id, std::optional<std::string> bsdName, std::string modelName,
                          std::string serialNumber, std::string firmwareRevision,
                          NVMeCriticalWarningFlags criticalWarning, std::int64_t compositeTempCelsius,
                          std::vector<std::int64_t> sensorTempsCelsius, std::int64_t availableSparePercent,
                          std::int64_t availableSpareThreshold, std::int64_t percentageUsed, double totalBytesRead,
                          double totalBytesWritten, std::uint64_t hostReadCommands, std::uint64_t hostWriteCommands,
                          std::uint64_t controllerBusyMinutes, std::uint64_t powerCycles, std::uint64_t powerOnHours,
                          std::uint64_t unsafeShutdowns, std::uint64_t mediaErrors, std::uint64_t errorLogEntries,
                          std::uint32_t warningTempMinutes, std::uint32_t criticalTempMinutes,
                          std::uint32_t thermalMgmtTemp1Count, std::uint32_t thermalMgmtTemp2Count,
                          std::chrono::system_clock::time_point sampledAt);

    // Decimal terabytes.
    double totalTerabytesWritten() const { return totalBytesWritten / 1e12; }
    double totalTerabytesRead() const { return totalBytesRead / 1e12; }

    bool operator==(const NVMeExtendedTelemetry&) const = default;
};

void toJson(host::Json& out, const NVMeExtendedTelemetry& value);
void fromJson(const host::Json& in, NVMeExtendedTelemetry& value);

// ---- The drive report ----

// One inspection of one physical drive. The producers keep id equal to physicalDisk.id, the two
// advice lists in step, and healthGrade equal to the grade of healthScore.
struct DriveDiagnosticReport {
    std::string id;
    ferrow::PhysicalDiskInfo physicalDisk;
    DriveMediumKind mediumKind = DriveMediumKind::unknown;
    std::string firmwareRevision;
    std::string serialNumber;
    std::optional<bool> trimSupported;
    SmartTelemetrySource smartSource = SmartTelemetrySource::diskutilBasic;
    std::string smartStatusRaw;
    std::optional<std::int64_t> healthScore;
    std::optional<std::int64_t> performanceScore;
    DriveHealthGrade healthGrade = DriveHealthGrade::unknown;
    std::optional<std::int64_t> temperatureCelsius;
    std::optional<std::int64_t> wearPercent;  // may pass 100
    std::optional<double> totalBytesWritten;
    std::optional<double> totalBytesRead;
    std::optional<std::uint64_t> powerOnHours;
    std::optional<std::uint64_t> powerCycles;
    std::optional<std::uint64_t> unsafeShutdowns;
    std::uint64_t mediaAndBadSectorCount = 0;
    std::uint64_t pendingSectorCount = 0;
    std::uint64_t reallocatedSectorCount = 0;
    std::uint64_t crcInterfaceErrorCount = 0;
    std::optional<std::int64_t> estimatedRemainingDays;
    std::optional<double> estimatedDailyWriteGB;
    std::optional<NVMeExtendedTelemetry> nvmeTelemetry;
    std::optional<KernelDriverTelemetry> kernelTelemetry;
    // The drive's failed requests in a look at the kernel log, when one was taken in (withLoggedKernelErrors).
    std::optional<DriveKernelLogErrors> loggedKernelErrors;
    std::optional<USBBridgeTelemetry> usbBridge;
    std::optional<PartitionContainerHealth> partitionHealth;
    std::optional<DriveHardwareCapabilities> hardwareCapabilities;
    std::vector<SmartAttributeItem> attributes;
    std::vector<FailurePredictionAlert> earlyFailureWarnings;
    std::vector<std::string> recommendationsEN;
    std::vector<std::string> recommendationsTR;
    std::chrono::system_clock::time_point sampledAt{};

    // The NVMe controller's model name when it reported one, else the disk's display title.
    std::string displayName() const;
    bool hasCriticalRisk() const;
    // The first volume with a path on the drive; one marked mounted without a mount point is skipped.
    std::optional<ferrow::DiskVolumeInfo> firstMountedVolume() const;
    std::int64_t warningOrCriticalAttributeCount() const;
    // The drive's own counters were read (S.M.A.R.T. or the NVMe health log), so its sector, cycle and
    // shutdown counts are measurements; without them a count of 0 only means nothing was read.
    bool hasDriveCounters() const;
    // The bad-sector count is a measurement: the drive's counters were read, or a scan found some.
    bool hasSectorCount() const;
    // The kernel driver's error and retry counters were read.
    bool hasKernelErrorCounters() const;
    // A look at the kernel log taken into the report holds failed requests of the drive.
    bool hasLoggedKernelErrors() const;
    // Neither the drive's own counters, its driver's error counters nor its failed requests in the kernel log were
    // read: the health score is an estimate that rests on nothing measured, and its grade says nothing. Written to JSON as
    // "healthEstimatedWithNothingRead", beside "smartSourceLabel", the source as this system names it.
    bool healthRestsOnNothingRead() const;
    // The grade a view shows and colours by, and JSON writes: unknown for a score that rests on nothing read.
    DriveHealthGrade shownGrade() const;
    // The health score as a measurement: none when it rests on nothing read. What histories and baselines keep,
    // so an estimate is never charted or compared as the drive's health.
    std::optional<std::int64_t> measuredHealthScore() const;

    bool operator==(const DriveDiagnosticReport&) const = default;
};

// What a health score resting on nothing read is called in place of its grade.
inline constexpr std::string_view kHealthEstimateNothingReadEN = "estimate, nothing read";
inline constexpr std::string_view kHealthEstimateNothingReadTR = "tahmin, hiçbir şey okunmadı";

void toJson(host::Json& out, const DriveDiagnosticReport& value);
void fromJson(const host::Json& in, DriveDiagnosticReport& value);

}  // namespace drevon
