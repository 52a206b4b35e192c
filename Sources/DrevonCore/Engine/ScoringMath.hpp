#pragma once
// Arithmetic shared by the scorers. Counters come straight from devices and stored reports, so a
// penalty driven by a count is computed without overflow and a measurement becomes an integer only
// after it has been checked.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "HostPlatform/SaturatingMath.hpp"

namespace drevon::scoring {

// min(base + perUnit × count, cap); a count too large for the sum simply gives the cap.
constexpr std::int64_t cappedPenalty(std::uint64_t count, std::uint64_t perUnit, std::uint64_t base,
                                     std::int64_t cap) {
    const auto total = host::saturatingAdd(host::saturatingMultiply(count, perUnit), base);
    return static_cast<std::int64_t>(std::min(total, static_cast<std::uint64_t>(cap)));
}

// A signed count of at least 1 as the unsigned count a penalty takes.
constexpr std::uint64_t positiveCount(std::int64_t count) { return count > 0 ? static_cast<std::uint64_t>(count) : 0; }

// The whole part of a measurement as an unsigned counter: below zero and not-a-number give 0,
// anything past the counter's range gives its largest value.
inline std::uint64_t wholeUInt64(double value) {
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

inline std::uint64_t roundedUInt64(double value) { return wholeUInt64(std::round(value)); }

}  // namespace drevon::scoring
