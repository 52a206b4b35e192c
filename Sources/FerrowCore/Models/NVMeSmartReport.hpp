#pragma once
// One NVMe drive's SMART / Health Information log, decoded, with a 0 to 100 health score.

#include <chrono>
#include <cstdint>
#include <string>

#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

struct NVMeSmartReport {
    std::string id;
    bool isAvailable = false;
    std::string modelName;
    std::uint8_t criticalWarning = 0;
    std::int64_t percentageUsed = 0;
    std::int64_t availableSparePercent = 0;
    std::int64_t availableSpareThreshold = 0;
    std::int64_t temperatureCelsius = 0;
    double totalBytesRead = 0;
    double totalBytesWritten = 0;
    std::uint64_t powerCycles = 0;
    std::uint64_t powerOnHours = 0;
    std::uint64_t unsafeShutdowns = 0;
    std::uint64_t mediaErrors = 0;
    std::chrono::system_clock::time_point sampledAt{};

    NVMeSmartReport() = default;
    // Percentages are clamped to 0…100 and byte totals to at least 0 (NaN becomes 0); a decoded
    // record keeps what it read.
    NVMeSmartReport(std::string id, bool isAvailable, std::string modelName, std::uint8_t criticalWarning,
                    std::int64_t percentageUsed, std::int64_t availableSparePercent,
                    std::int64_t availableSpareThreshold, std::int64_t temperatureCelsius, double totalBytesRead,
                    double totalBytesWritten, std::uint64_t powerCycles, std::uint64_t powerOnHours,
                    std::uint64_t unsafeShutdowns, std::uint64_t mediaErrors,
                    std::chrono::system_clock::time_point sampledAt);

    double totalTerabytesRead() const { return totalBytesRead / 1e12; }
    double totalTerabytesWritten() const { return totalBytesWritten / 1e12; }
    // 100 minus wear, less penalties for a critical warning, media errors, spare below its
    // threshold and heat; 0 for a report that holds no reading.
    int healthScore() const;

    bool operator==(const NVMeSmartReport&) const = default;
};

void toJson(host::Json& out, const NVMeSmartReport& value);
void fromJson(const host::Json& in, NVMeSmartReport& value);

}  // namespace ferrow
