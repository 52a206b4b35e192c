#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace drevon {
namespace {

double averageMs(std::uint64_t totalNs, std::uint64_t operations) {
    if (operations == 0) return 0;
    return static_cast<double>(totalNs) / static_cast<double>(operations) / 1'000'000.0;
}

struct LinkSpeedRow {
    std::string_view label;
    bool bottleneck;
};

constexpr auto linkSpeedTable = host::makeRawTable<USBLinkSpeedTier, int>({
    {USBLinkSpeedTier::lowSpeed, 0},
    {USBLinkSpeedTier::fullSpeed, 1},
    {USBLinkSpeedTier::highSpeedUSB2, 2},
    {USBLinkSpeedTier::superSpeed5G, 3},
    {USBLinkSpeedTier::superSpeed10G, 4},
    {USBLinkSpeedTier::superSpeed20G, 5},
    {USBLinkSpeedTier::usb4OrTB, 6},
    {USBLinkSpeedTier::unknown, -1},
});
constexpr auto linkSpeedRows = host::makeRawTable<USBLinkSpeedTier, LinkSpeedRow>({
    {USBLinkSpeedTier::lowSpeed, {"USB 1.0 (1.5 Mbps)", true}},
    {USBLinkSpeedTier::fullSpeed, {"USB 1.1 (12 Mbps)", true}},
    {USBLinkSpeedTier::highSpeedUSB2, {"USB 2.0 (480 Mbps)", true}},
    {USBLinkSpeedTier::superSpeed5G, {"USB 3.0 (5 Gbps)", false}},
    {USBLinkSpeedTier::superSpeed10G, {"USB 3.2 Gen 2 (10 Gbps)", false}},
    {USBLinkSpeedTier::superSpeed20G, {"USB 3.2 Gen 2\u00D72 (20 Gbps)", false}},
    {USBLinkSpeedTier::usb4OrTB, {"USB4 / Thunderbolt (40 Gbps)", false}},
    {USBLinkSpeedTier::unknown, {"USB", false}},
});

// One list of members serves both JSON directions, so the two can never drift apart.
template <class Coder, class Record>
void kernelMembers(Coder&& coder, Record& v) {
    coder("bsdName", v.bsdName)("readOperations", v.readOperations)("writeOperations", v.writeOperations)(
        "sessionBytesRead", v.sessionBytesRead)("sessionBytesWritten", v.sessionBytesWritten)(
        "readErrors", v.readErrors)("writeErrors", v.writeErrors)("readRetries", v.readRetries)(
        "writeRetries", v.writeRetries)("totalReadTimeNs", v.totalReadTimeNs)("totalWriteTimeNs", v.totalWriteTimeNs);
}

template <class Coder, class Record>
void usbMembers(Coder&& coder, Record& v) {
    coder("vendorID", v.vendorID)("productID", v.productID)("vendorName", v.vendorName)(
        "productName", v.productName)("serialNumber", v.serialNumber)("bridgeChipsetGuess", v.bridgeChipsetGuess)(
        "linkSpeed", v.linkSpeed)("isUASP", v.isUASP)("portCurrentLimitMA", v.portCurrentLimitMA)(
        "portOverCurrentCount", v.portOverCurrentCount)("portEnumerationFailures", v.portEnumerationFailures)(
        "portAddressFailures", v.portAddressFailures)("portEOF2Violations", v.portEOF2Violations)(
        "portConnectCount", v.portConnectCount);
}

template <class Coder, class Record>
void apfsVolumeMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("name", v.name)("roles", v.roles)("usedBytes", v.usedBytes)("isEncrypted", v.isEncrypted)(
        "isFileVault", v.isFileVault)("isLocked", v.isLocked);
}

template <class Coder, class Record>
void containerMembers(Coder&& coder, Record& v) {
    coder("physicalDiskID", v.physicalDiskID)("containerReference", v.containerReference)(
        "capacityTotalBytes", v.capacityTotalBytes)("capacityFreeBytes", v.capacityFreeBytes)(
        "purgeableBytes", v.purgeableBytes)("apfsVolumes", v.apfsVolumes)("localSnapshotCount", v.localSnapshotCount)(
        "localSnapshotDates", v.localSnapshotDates)("hasFileVaultEnabled", v.hasFileVaultEnabled);
}

template <class Coder, class Record>
void processMembers(Coder&& coder, Record& v) {
    coder("pid", v.pid)("processName", v.processName)("executablePath", v.executablePath)(
        "bytesWritten", v.bytesWritten)("bytesRead", v.bytesRead);
}

template <class Coder, class Record>
void logEventMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("timestamp", v.timestamp)("diskID", v.diskID)("severity", v.severity)("message", v.message);
}

std::int64_t atLeastZero(std::int64_t value) { return std::max<std::int64_t>(value, 0); }

// Not-a-number never survives: a broken measurement must not travel on as NaN.
double atLeastZero(double value) { return std::isnan(value) ? 0.0 : std::max(value, 0.0); }

}  // namespace

// ---- Kernel block-driver counters ----

std::uint64_t KernelDriverTelemetry::totalErrors() const { return host::saturatingAdd(readErrors, writeErrors); }
std::uint64_t KernelDriverTelemetry::totalRetries() const { return host::saturatingAdd(readRetries, writeRetries); }
double KernelDriverTelemetry::avgReadLatencyMs() const { return averageMs(totalReadTimeNs, readOperations); }
double KernelDriverTelemetry::avgWriteLatencyMs() const { return averageMs(totalWriteTimeNs, writeOperations); }

void toJson(host::Json& out, const KernelDriverTelemetry& v) { kernelMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, KernelDriverTelemetry& v) { kernelMembers(host::JsonObjectReader{in}, v); }

// ---- USB bridge ----

int rawValue(USBLinkSpeedTier tier) { return linkSpeedTable.raw(tier); }
std::optional<USBLinkSpeedTier> fromRawValue(host::Tag<USBLinkSpeedTier>, int raw) { return linkSpeedTable.find(raw); }
std::string_view label(USBLinkSpeedTier tier) { return linkSpeedRows.raw(tier).label; }
bool isBottleneckedForStorage(USBLinkSpeedTier tier) { return linkSpeedRows.raw(tier).bottleneck; }

std::int64_t USBBridgeTelemetry::totalPortBusErrors() const {
    std::int64_t total = 0;
    for (const auto count : {portOverCurrentCount, portEnumerationFailures, portAddressFailures, portEOF2Violations}) {
        total = host::saturatingAdd(total, count);
    }
    return total;
}

std::string USBBridgeTelemetry::vidPidHex() const { return fmt::format("0x{:04X}:0x{:04X}", vendorID, productID); }

std::string USBBridgeTelemetry::transportModeLabel() const {
    return isUASP ? "UASP (Fast SCSI Queue)" : "BOT (Legacy Bulk-Only)";
}

void toJson(host::Json& out, const USBBridgeTelemetry& v) { usbMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, USBBridgeTelemetry& v) { usbMembers(host::JsonObjectReader{in}, v); }

// ---- APFS container ----

APFSVolumeHealthItem::APFSVolumeHealthItem(std::string id, std::string name, std::vector<std::string> roles,
                                           std::int64_t usedBytes, bool isEncrypted, bool isFileVault, bool isLocked)
    : id(std::move(id)),
      name(std::move(name)),
      roles(std::move(roles)),
      usedBytes(atLeastZero(usedBytes)),
      isEncrypted(isEncrypted),
      isFileVault(isFileVault),
      isLocked(isLocked) {}

void toJson(host::Json& out, const APFSVolumeHealthItem& v) { apfsVolumeMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, APFSVolumeHealthItem& v) { apfsVolumeMembers(host::JsonObjectReader{in}, v); }

PartitionContainerHealth::PartitionContainerHealth(std::string physicalDiskID,
                                                   std::optional<std::string> containerReference,
                                                   std::int64_t capacityTotalBytes, std::int64_t capacityFreeBytes,
                                                   std::int64_t purgeableBytes,
                                                   std::vector<APFSVolumeHealthItem> apfsVolumes,
                                                   std::int64_t localSnapshotCount,
                                                   std::vector<std::string> localSnapshotDates,
                                                   bool hasFileVaultEnabled)
    : physicalDiskID(std::move(physicalDiskID)),
      containerReference(std::move(containerReference)),
      capacityTotalBytes(atLeastZero(capacityTotalBytes)),
      capacityFreeBytes(atLeastZero(capacityFreeBytes)),
      purgeableBytes(atLeastZero(purgeableBytes)),
      apfsVolumes(std::move(apfsVolumes)),
      localSnapshotCount(atLeastZero(localSnapshotCount)),
      localSnapshotDates(std::move(localSnapshotDates)),
      hasFileVaultEnabled(hasFileVaultEnabled) {}

double PartitionContainerHealth::freePercent() const {
    if (capacityTotalBytes < 1) return 0;
    const double ratio = static_cast<double>(capacityFreeBytes) / static_cast<double>(capacityTotalBytes) * 100.0;
    return std::clamp(ratio, 0.0, 100.0);
}

double PartitionContainerHealth::usedPercent() const {
    if (capacityTotalBytes < 1) return 0;
    return 100.0 - freePercent();
}

bool PartitionContainerHealth::isLowFreeSpaceWearRisk() const { return capacityTotalBytes >= 1 && freePercent() < 10; }

void toJson(host::Json& out, const PartitionContainerHealth& v) { containerMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, PartitionContainerHealth& v) { containerMembers(host::JsonObjectReader{in}, v); }

// ---- Processes, live I/O and the kernel log ----

std::uint64_t ProcessDiskIOItem::totalDiskBytes() const { return host::saturatingAdd(bytesWritten, bytesRead); }

void toJson(host::Json& out, const ProcessDiskIOItem& v) { processMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, ProcessDiskIOItem& v) { processMembers(host::JsonObjectReader{in}, v); }

LiveDriveIOSample::LiveDriveIOSample(host::Uuid id, std::chrono::system_clock::time_point timestamp, double readMBps,
                                     double writeMBps, double readIOPS, double writeIOPS, std::uint64_t deltaErrors,
                                     std::uint64_t deltaRetries, double avgDeltaLatencyMs)
    : id(id),
      timestamp(timestamp),
      readMBps(atLeastZero(readMBps)),
      writeMBps(atLeastZero(writeMBps)),
      readIOPS(atLeastZero(readIOPS)),
      writeIOPS(atLeastZero(writeIOPS)),
      deltaErrors(deltaErrors),
      deltaRetries(deltaRetries),
      avgDeltaLatencyMs(atLeastZero(avgDeltaLatencyMs)) {}

void toJson(host::Json& out, const KernelDiskLogEvent& v) { logEventMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, KernelDiskLogEvent& v) { logEventMembers(host::JsonObjectReader{in}, v); }

// ---- Endurance forecast ----

EnduranceForecast EnduranceForecast::compute(std::int64_t wearPercent, double totalBytesWritten,
                                             std::int64_t capacityBytes, double dailyWriteGB,
                                             std::chrono::system_clock::time_point now) {
    constexpr double maximumDays = 7300;
    const std::int64_t wear = std::clamp<std::int64_t>(wearPercent, 0, 100);
    const double writtenTB = atLeastZero(totalBytesWritten / 1e12);

    double ratedTB = 0;
    if (wearPercent >= 2 && writtenTB > 1) {
        ratedTB = std::max(writtenTB / static_cast<double>(wear) * 100.0, writtenTB);
    } else {
        ratedTB = std::max(static_cast<double>(capacityBytes) / 1e12, 0.25) * 600.0;
    }
    const double remainingTB = atLeastZero(static_cast<double>(100 - wear) / 100.0 * ratedTB);
    const double daily = std::isnan(dailyWriteGB) ? 1.0 : std::max(dailyWriteGB, 1.0);
    // Infinite inputs give an infinite count (held at the maximum) or an undefined one (taken as none
    // left); either way the count is bounded before it becomes an integer.
    const double exactDays = remainingTB * 1000.0 / daily;
    const double boundedDays = std::clamp(std::isnan(exactDays) ? 0.0 : exactDays, 0.0, maximumDays);
    const auto days = static_cast<std::int64_t>(std::round(boundedDays));

    return EnduranceForecast{
        .currentWearPercent = wear,
        .totalTBWritten = writtenTB,
        .estimatedRatedTBW = ratedTB,
        .remainingTBW = remainingTB,
        .assumedDailyWriteGB = daily,
        .annualizedTBWritten = daily * 365.25 / 1000.0,
        .remainingDays = days,
        .projectedExhaustionDate = now + std::chrono::seconds(days * 86'400),
    };
}

}  // namespace drevon
