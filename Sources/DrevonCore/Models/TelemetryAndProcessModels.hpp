#pragma once
// What the kernel, the USB stack and the APFS container know about a disk, live I/O and process
// activity, storage errors from the system log, and the forward and backward look at a drive's
// life (endurance forecast, health trend).

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"

namespace drevon {

// ---- Kernel block-driver counters ----

// Cumulative since the driver attached to the disk.
struct KernelDriverTelemetry {
    std::string bsdName;
    std::uint64_t readOperations = 0;
    std::uint64_t writeOperations = 0;
    std::uint64_t sessionBytesRead = 0;
    std::uint64_t sessionBytesWritten = 0;
    std::uint64_t readErrors = 0;
    std::uint64_t writeErrors = 0;
    std::uint64_t readRetries = 0;
    std::uint64_t writeRetries = 0;
    std::uint64_t totalReadTimeNs = 0;
    std::uint64_t totalWriteTimeNs = 0;

    std::uint64_t totalErrors() const;
    std::uint64_t totalRetries() const;
    // 0 when no operation completed.
    double avgReadLatencyMs() const;
    double avgWriteLatencyMs() const;

    bool operator==(const KernelDriverTelemetry&) const = default;
};

void toJson(host::Json& out, const KernelDriverTelemetry& value);
void fromJson(const host::Json& in, KernelDriverTelemetry& value);

// ---- USB bridge ----

enum class USBLinkSpeedTier : int {
    lowSpeed = 0,
    fullSpeed = 1,
    highSpeedUSB2 = 2,
    superSpeed5G = 3,
    superSpeed10G = 4,
    superSpeed20G = 5,
    usb4OrTB = 6,
    unknown = -1,
};

int rawValue(USBLinkSpeedTier tier);
std::optional<USBLinkSpeedTier> fromRawValue(host::Tag<USBLinkSpeedTier>, int raw);
// The same text in every interface language.
std::string_view label(USBLinkSpeedTier tier);
// USB 2.0 and slower; an unknown speed is not held against the link.
bool isBottleneckedForStorage(USBLinkSpeedTier tier);

struct USBBridgeTelemetry {
    std::uint16_t vendorID = 0;
    std::uint16_t productID = 0;
    std::string vendorName;
    std::string productName;
    std::string serialNumber;
    std::string bridgeChipsetGuess;
    USBLinkSpeedTier linkSpeed = USBLinkSpeedTier::unknown;
    bool isUASP = false;
    std::optional<std::int64_t> portCurrentLimitMA;
    std::int64_t portOverCurrentCount = 0;
    std::int64_t portEnumerationFailures = 0;
    std::int64_t portAddressFailures = 0;
    std::int64_t portEOF2Violations = 0;
    std::int64_t portConnectCount = 0;

    // Connections are not errors and stay out of the sum.
    std::int64_t totalPortBusErrors() const;
    // A port that may supply at most 500 mA cannot spin up most mechanical drives reliably.
    bool isLowPowerForMechanicalHDD() const { return portCurrentLimitMA && *portCurrentLimitMA <= 500; }
    std::string vidPidHex() const;
    std::string transportModeLabel() const;

    bool operator==(const USBBridgeTelemetry&) const = default;
};

void toJson(host::Json& out, const USBBridgeTelemetry& value);
void fromJson(const host::Json& in, USBBridgeTelemetry& value);

// ---- APFS container ----

struct APFSVolumeHealthItem {
    std::string id;  // device identifier, such as disk3s1
    std::string name;
    std::vector<std::string> roles;
    std::int64_t usedBytes = 0;
    bool isEncrypted = false;
    bool isFileVault = false;
    bool isLocked = false;

    APFSVolumeHealthItem() = default;
    // A negative used size is stored as 0; a decoded record keeps what it read.
    APFSVolumeHealthItem(std::string id, std::string name, std::vector<std::string> roles, std::int64_t usedBytes,
                         bool isEncrypted, bool isFileVault, bool isLocked);

    bool operator==(const APFSVolumeHealthItem&) const = default;
};

void toJson(host::Json& out, const APFSVolumeHealthItem& value);
void fromJson(const host::Json& in, APFSVolumeHealthItem& value);

struct PartitionContainerHealth {
    std::string physicalDiskID;
    std::optional<std::string> containerReference;  // the container's own disk, such as disk3
    std::int64_t capacityTotalBytes = 0;
    std::int64_t capacityFreeBytes = 0;
    std::int64_t purgeableBytes = 0;
    std::vector<APFSVolumeHealthItem> apfsVolumes;
    std::int64_t localSnapshotCount = 0;
    std::vector<std::string> localSnapshotDates;  // newest first; may list fewer than the count
    bool hasFileVaultEnabled = false;

    PartitionContainerHealth() = default;
    // Negative sizes and counts are stored as 0; a decoded record keeps what it read.
    PartitionContainerHealth(std::string physicalDiskID, std::optional<std::string> containerReference,
                             std::int64_t capacityTotalBytes, std::int64_t capacityFreeBytes,
                             std::int64_t purgeableBytes, std::vector<APFSVolumeHealthItem> apfsVolumes,
                             std::int64_t localSnapshotCount, std::vector<std::string> localSnapshotDates,
                             bool hasFileVaultEnabled);

    // In 0…100; 0 for a container without capacity.
    double freePercent() const;
    double usedPercent() const;
    // Flash wears faster when it has little room left for its own housekeeping.
    bool isLowFreeSpaceWearRisk() const;

    bool operator==(const PartitionContainerHealth&) const = default;
};

void toJson(host::Json& out, const PartitionContainerHealth& value);
void fromJson(const host::Json& in, PartitionContainerHealth& value);

// ---- Processes, live I/O and the kernel log ----

struct ProcessDiskIOItem {
    std::int32_t pid = 0;
    std::string processName;
    std::string executablePath;
    std::uint64_t bytesWritten = 0;  // since the process started
    std::uint64_t bytesRead = 0;

    std::int32_t id() const { return pid; }
    std::uint64_t totalDiskBytes() const;
    // 5 GB (decimal) or more written.
    bool isHeavySSDWriter() const { return bytesWritten > 4'999'999'999ULL; }

    bool operator==(const ProcessDiskIOItem&) const = default;
};

void toJson(host::Json& out, const ProcessDiskIOItem& value);
void fromJson(const host::Json& in, ProcessDiskIOItem& value);

// One interval between two readings of a drive's driver counters. Rates are per second; MB is 2^20 bytes.
struct LiveDriveIOSample {
    host::Uuid id;
    std::chrono::system_clock::time_point timestamp{};
    double readMBps = 0;
    double writeMBps = 0;
    double readIOPS = 0;
    double writeIOPS = 0;
    std::uint64_t deltaErrors = 0;
    std::uint64_t deltaRetries = 0;
    double avgDeltaLatencyMs = 0;

    LiveDriveIOSample() = default;
    // Negative and not-a-number rates and latencies are stored as 0.
    LiveDriveIOSample(host::Uuid id, std::chrono::system_clock::time_point timestamp, double readMBps,
                      double writeMBps, double readIOPS, double writeIOPS, std::uint64_t deltaErrors,
                      std::uint64_t deltaRetries, double avgDeltaLatencyMs);

    bool operator==(const LiveDriveIOSample&) const = default;
};

struct KernelDiskLogEvent {
    host::Uuid id;
    std::string timestamp;  // as the log tool printed it
    std::optional<std::string> diskID;
    SmartAttributeSeverity severity = SmartAttributeSeverity::warning;
    std::string message;

    bool operator==(const KernelDiskLogEvent&) const = default;
};

void toJson(host::Json& out, const KernelDiskLogEvent& value);
void fromJson(const host::Json& in, KernelDiskLogEvent& value);

// ---- Endurance forecast and health trend ----

// Terabytes are 10^12 bytes, gigabytes 10^9.
struct EnduranceForecast {
    std::int64_t currentWearPercent = 0;
    double totalTBWritten = 0;
    double estimatedRatedTBW = 0;
    double remainingTBW = 0;
    double assumedDailyWriteGB = 0;
    double annualizedTBWritten = 0;
    std::int64_t remainingDays = 0;  // at most 20 years
    std::chrono::system_clock::time_point projectedExhaustionDate{};

    // What is left of the rated endurance and when it runs out at the given daily volume. The
    // rating comes from the wear once it says something (2 % or more over more than 1 TB written),
    // otherwise from 600 full writes of the disk. Never fails, whatever the inputs.
    static EnduranceForecast compute(std::int64_t wearPercent, double totalBytesWritten, std::int64_t capacityBytes,
                                     double dailyWriteGB,
                                     std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    bool operator==(const EnduranceForecast&) const = default;
};

// How a drive changed from its oldest to its newest health-history snapshot.
struct HealthTrendDelta {
    std::int64_t snapshotCount = 0;
    std::chrono::system_clock::time_point firstRecordedAt{};
    std::chrono::system_clock::time_point latestRecordedAt{};
    std::int64_t healthDelta = 0;  // negative: the drive got worse
    std::int64_t badSectorDelta = 0;
    double bytesWrittenDelta = 0;
    std::optional<std::int64_t> minTempCelsius;
    std::optional<double> avgTempCelsius;
    std::optional<std::int64_t> maxTempCelsius;

    bool hasGrowingBadSectors() const { return badSectorDelta > 0; }

    bool operator==(const HealthTrendDelta&) const = default;
};

}  // namespace drevon
