#pragma once
// What one uncached volume benchmark reports while it runs and what it returns at the end.

#include <chrono>
#include <cstdint>
#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"

namespace ferrow {

// One progress report; never stored.
struct DiskBenchmarkProgress {
    double fraction = 0;
    std::string phaseEN;
    std::string phaseTR;
    double currentMBps = 0;

    DiskBenchmarkProgress() = default;
    // Holds the fraction within 0…1 and the rate at 0 or more; a value that is not a number becomes 0.
    DiskBenchmarkProgress(double fraction, std::string phaseEN, std::string phaseTR, double currentMBps);

    bool operator==(const DiskBenchmarkProgress&) const = default;
};

// Speeds are in MiB per second.
struct DiskBenchmarkResult {
    host::Uuid id;
    std::string volumeName;
    std::string targetPath;
    std::int64_t sampleSizeMB = 0;
    double sequentialWriteMBps = 0;
    double sequentialReadMBps = 0;
    double random4KWriteMBps = 0;
    double random4KReadMBps = 0;
    double random4KWriteIOPS = 0;
    double random4KReadIOPS = 0;
    double elapsedSeconds = 0;
    std::chrono::system_clock::time_point timestamp{};

    DiskBenchmarkResult() = default;
    // Raises every figure below 0, or that is not a number, to 0. Reading JSON does not.
    DiskBenchmarkResult(host::Uuid id, std::string volumeName, std::string targetPath, std::int64_t sampleSizeMB,
                        double sequentialWriteMBps, double sequentialReadMBps, double random4KWriteMBps,
                        double random4KReadMBps, double random4KWriteIOPS, double random4KReadIOPS,
                        double elapsedSeconds, std::chrono::system_clock::time_point timestamp);

    bool operator==(const DiskBenchmarkResult&) const = default;
};

void toJson(host::Json& out, const DiskBenchmarkResult& value);
void fromJson(const host::Json& in, DiskBenchmarkResult& value);

}  // namespace ferrow
