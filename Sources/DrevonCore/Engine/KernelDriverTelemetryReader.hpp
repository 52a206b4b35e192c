#pragma once
// What the kernel knows about each whole disk without asking the drive: the block-storage driver's
// cumulative I/O counters, and for disks behind a USB bridge the bridge's identity, link speed,
// transport and the error counters of its port. Also the scan of the system log for storage errors.
// Everything is read afresh on each call; nothing throws.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Engine/RegistryLookup.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/Disks/DiskAliasTable.hpp"
#include "HostPlatform/PropValue.hpp"

namespace drevon {

class KernelDriverTelemetryReader {
public:
    // Both maps are keyed by whole-disk BSD name; a disk may have either record without the other.
    struct DriverAndBridgeTelemetry {
        std::map<std::string, KernelDriverTelemetry> drivers;
        std::map<std::string, USBBridgeTelemetry> usbBridges;
    };

    struct USBPortFacts {
        std::optional<std::int64_t> currentLimitMA;
        std::int64_t overCurrent = 0;
        std::int64_t enumFailures = 0;
        std::int64_t addrFailures = 0;
        std::int64_t eof2Violations = 0;
        std::int64_t connectCount = 0;

        bool operator==(const USBPortFacts&) const = default;
    };

    // The disk aliases of this machine, removed disks included.
    using AliasSource = std::function<host::DiskAliasTable()>;

    // This process's registry, its log tool and its disk aliases.
    KernelDriverTelemetryReader();
    // `logTool` replaces the system log tool (used as given, not mapped to a stand-in).
    explicit KernelDriverTelemetryReader(RegistrySource registry,
                                         std::optional<std::filesystem::path> logTool = std::nullopt,
                                         AliasSource aliases = {});

    DriverAndBridgeTelemetry readAllDriverAndBridgeTelemetry() const;

    // Counters from a driver's "Statistics" dictionary; a missing or unreadable value counts 0.
    static KernelDriverTelemetry parseDriverStatistics(std::string bsdName, const host::PropDictionary& stats);
    // "Device Speed" counts from 0 (low speed), "USBSpeed" from 1; the former wins when present.
    static USBLinkSpeedTier mapUSBSpeed(std::optional<std::int64_t> deviceSpeed, std::optional<std::int64_t> usbSpeed);
    static std::string identifyUSBBridgeChipset(std::uint16_t vendorID, std::uint16_t productID,
                                                std::string_view vendorName);
    // The current limit and error counters of a USB port entry's properties.
    static USBPortFacts parseUSBPortProperties(const host::PropDictionary& port);

    // Storage errors the kernel logged in the last hours (1 to 168), one event per failed request, newest
    // first: every one counted, and of each source the newest `maxEvents` listed. Errors of a device that is no
    // drive are set aside from the drives' before anything is cut: those of `notADriveDisks` (the disk images of
    // a listing), of the alias table's disk images and other such devices whether attached or removed, and of
    // such devices that no table knows, named by their kernel names. Not read when the log tool is missing,
    // cannot be run, or fails without printing a line of log (the log kept from this user).
    KernelLogScan scanKernelDiskErrorLog(std::int64_t lastHours, std::int64_t maxEvents,
                                         const std::set<std::string>& notADriveDisks = {}) const;

    // The same in two steps, so that the log tool can run beside other work: its answer about the last hours
    // (1 to 168), and the scan made of it once the disks that are no drives are known.
    struct KernelLogAnswer {
        std::int64_t hours = 0;
        std::optional<std::string> listing;  // none when the tool could not be run or read nothing
    };
    KernelLogAnswer askKernelLog(std::int64_t lastHours) const;
    KernelLogScan scanOf(const KernelLogAnswer& answer, std::int64_t maxEvents,
                         const std::set<std::string>& notADriveDisks = {}) const;
    // The storage error events in the log tool's compact output (oldest line first), one per failed request,
    // newest first, at most `maxEvents`.
    static std::vector<KernelDiskLogEvent> parseKernelLogOutput(std::string_view output, std::int64_t maxEvents);

private:
    static std::optional<USBBridgeTelemetry> inspectUSBAncestry(const host::IORegistry& registry,
                                                                host::IORegistry::EntryID driver);

    RegistrySource registry_;
    std::optional<std::filesystem::path> logTool_;
    AliasSource aliases_;
};

}  // namespace drevon
