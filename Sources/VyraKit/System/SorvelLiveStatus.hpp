/*
 * Holds one snapshot of machine telemetry as plain values, with JSON conversions and a freshness
 * check based on its time stamp and sender.
 */
#pragma once
// The telemetry sibling's status: system load, temperatures, fan and power.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

struct SorvelLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    double cpuTotalPercent = 0;
    double gpuTotalPercent = 0;
    double memoryUsedPercent = 0;
    std::int64_t swapUsedBytes = 0;
    // Empty means no reading, which is distinct from a measured 0; headlineTempCelsius relies on
    // that to fall through to the next sensor.
    std::optional<double> cpuTempCelsius;
    std::optional<double> gpuTempCelsius;
    std::optional<double> socTempCelsius;
    std::optional<std::int64_t> fanMaxRPM;
    std::optional<double> systemWatts;
    std::int64_t healthScore = 0;
    std::string thermalState;
    std::optional<std::int64_t> nvmeHealthPercent;

    // The processor's temperature, else the chip's, else the graphics processor's.
    std::optional<double> headlineTempCelsius() const;
    bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;

    // Compares the time stamp as well, so two snapshots with identical readings taken at different
    // moments are unequal.
    friend bool operator==(const SorvelLiveStatus&, const SorvelLiveStatus&) = default;
};

void toJson(host::Json& out, const SorvelLiveStatus& value);
void fromJson(const host::Json& in, SorvelLiveStatus& value);

}  // namespace vyra
