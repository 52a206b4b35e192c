/*
 * Picks a headline temperature, judges freshness and converts the telemetry status to and from
 * JSON. Both directions share one key list, so a field added there is written and read alike. No
 * limits are applied to the numbers on either path.
 */
#include "VyraKit/System/SorvelLiveStatus.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"

namespace vyra {

// Presence decides, not the value: a processor reading of 0 still wins. With only chip 48 and
// graphics 61 present, the result is 48.
std::optional<double> SorvelLiveStatus::headlineTempCelsius() const {
    if (cpuTempCelsius) return cpuTempCelsius;
    if (socTempCelsius) return socTempCelsius;
    return gpuTempCelsius;
}

bool SorvelLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const {
    return passesLivenessRule(timestamp, senderPID, now, maxAgeSeconds);
}

namespace {

template <class Visitor>
void visit(Visitor&& field, auto& value) {
    field("timestamp", value.timestamp)("senderPID", value.senderPID)("cpuTotalPercent", value.cpuTotalPercent)(
        "gpuTotalPercent", value.gpuTotalPercent)("memoryUsedPercent", value.memoryUsedPercent)(
        "swapUsedBytes", value.swapUsedBytes)("cpuTempCelsius", value.cpuTempCelsius)(
        "gpuTempCelsius", value.gpuTempCelsius)("socTempCelsius", value.socTempCelsius)("fanMaxRPM", value.fanMaxRPM)(
        "systemWatts", value.systemWatts)("healthScore", value.healthScore)("thermalState", value.thermalState)(
        "nvmeHealthPercent", value.nvmeHealthPercent);
}

}  // namespace

void toJson(host::Json& out, const SorvelLiveStatus& value) { visit(host::JsonObjectWriter{out}, value); }

void fromJson(const host::Json& in, SorvelLiveStatus& value) { visit(host::JsonObjectReader{in}, value); }

}  // namespace vyra
