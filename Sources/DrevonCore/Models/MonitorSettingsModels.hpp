#pragma once
// The user's monitoring choices and one stored point of a drive's health history.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"

namespace drevon {

// Default-constructed, these are the system's default settings (used when nothing is stored, the
// stored record is unreadable, and by every command-line inspection).
struct SmartMonitorSettings {
    std::int64_t tempWarningCelsius = 55;
    std::int64_t tempCriticalCelsius = 68;
    std::int64_t healthWarningThreshold = 80;  // a lower health score is below the user's threshold
    bool enablePeriodicCheck = false;
    std::int64_t periodicIntervalMinutes = 15;
    bool hideDockIcon = false;
    bool startInMenuBarOnly = false;
    bool notifyOnCriticalAlert = true;

    SmartMonitorSettings() = default;
    // Holds every number in its range; the critical temperature stays at least 5 °C above the
    // warning one. Single field writes and decoding keep what they are given.
    SmartMonitorSettings(std::int64_t tempWarningCelsius, std::int64_t tempCriticalCelsius,
                         std::int64_t healthWarningThreshold, bool enablePeriodicCheck,
                         std::int64_t periodicIntervalMinutes, bool hideDockIcon, bool startInMenuBarOnly,
                         bool notifyOnCriticalAlert);

    bool operator==(const SmartMonitorSettings&) const = default;
};

void toJson(host::Json& out, const SmartMonitorSettings& value);
void fromJson(const host::Json& in, SmartMonitorSettings& value);

struct HealthHistorySnapshot {
    host::Uuid id;
    std::string diskID;
    std::string modelName;
    std::string serialNumber;
    std::optional<std::int64_t> healthScore;
    std::optional<std::int64_t> temperatureCelsius;
    std::optional<std::int64_t> wearPercent;
    std::optional<double> totalBytesWritten;
    std::uint64_t badSectorCount = 0;
    std::optional<std::uint64_t> powerOnHours;
    std::chrono::system_clock::time_point recordedAt{};

    bool operator==(const HealthHistorySnapshot&) const = default;
};

void toJson(host::Json& out, const HealthHistorySnapshot& value);
void fromJson(const host::Json& in, HealthHistorySnapshot& value);

}  // namespace drevon
