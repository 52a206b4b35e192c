#pragma once
// The figures every progress record of a long read derives the same way: the share done, and the
// time left at the current rate. The time left is only given while bytes remain at a meaningful
// rate, and never when it reaches two weeks, since such a figure tells the user nothing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace pelorin {

// In 0…1; 0 when nothing is to be done.
inline double completedFraction(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 0;
    return std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
}

inline std::optional<double> remainingSecondsEstimate(std::uint64_t done, std::uint64_t total, double bytesPerSecond) {
    constexpr double minimumRate = 1024;                // bytes per second
    constexpr double longestEstimate = 14 * 24 * 3600;  // seconds
    if (done >= total || !(bytesPerSecond > minimumRate)) return std::nullopt;
    const double remaining = static_cast<double>(total - done) / bytesPerSecond;
    if (!std::isfinite(remaining) || remaining >= longestEstimate) return std::nullopt;
    return remaining;
}

}  // namespace pelorin
