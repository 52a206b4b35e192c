#pragma once
// Results of whole-machine and whole-volume checks: the volume verification and the thermal
// stress result.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FerrowCore/Models/DiskBenchmarkModels.hpp"
#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"

namespace drevon {

// ---- Volume verification and thermal stress ----

struct VolumeVerifyReport {
    host::Uuid id;
    std::string targetIdentifier;
    std::string volumeName;
    bool passed = false;
    std::int32_t exitCode = 0;
    std::string summaryEN;
    std::string summaryTR;
    std::vector<std::string> detectedIssues;
    std::string rawOutput;
    double elapsedSeconds = 0;
    std::chrono::system_clock::time_point checkedAt{};

    bool operator==(const VolumeVerifyReport&) const = default;
};

void toJson(host::Json& out, const VolumeVerifyReport& value);
void fromJson(const host::Json& in, VolumeVerifyReport& value);

struct ThermalStressResult {
    ferrow::DiskBenchmarkResult benchmark;
    std::optional<std::int64_t> tempStartCelsius;
    std::optional<std::int64_t> tempPeakCelsius;
    std::optional<std::int64_t> tempEndCelsius;
    double randomReadAccessTimeMs = 0;
    bool throttlingDetected = false;

    ThermalStressResult() = default;
    // The access time is derived here, once, from the benchmark's random-read rate.
    ThermalStressResult(ferrow::DiskBenchmarkResult benchmark, std::optional<std::int64_t> tempStartCelsius,
                        std::optional<std::int64_t> tempPeakCelsius, std::optional<std::int64_t> tempEndCelsius,
                        bool throttlingDetected);

    const host::Uuid& id() const { return benchmark.id; }
    // The rise from start to peak, never negative; absent without both readings.
    std::optional<std::int64_t> tempDeltaCelsius() const;

    bool operator==(const ThermalStressResult&) const = default;
};

void toJson(host::Json& out, const ThermalStressResult& value);
void fromJson(const host::Json& in, ThermalStressResult& value);

}  // namespace drevon
