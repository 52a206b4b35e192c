#pragma once
// Hashes of the rescue records: every field takes part, so records that compare equal hash equal
// and records can be set members and map keys.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "HostPlatform/Uuid.hpp"

namespace pelorin::hashing {

inline void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
std::size_t hashOf(const T& value);
template <class T>
std::size_t hashOf(const std::optional<T>& value);
template <class T>
std::size_t hashOf(const std::vector<T>& values);

template <class T>
std::size_t hashOf(const std::optional<T>& value) {
    // An absent value must not hash like any present one, the default value included.
    std::size_t seed = value ? 1 : 0;
    if (value) mix(seed, hashOf(*value));
    return seed;
}

template <class T>
std::size_t hashOf(const std::vector<T>& values) {
    std::size_t seed = values.size();
    for (const auto& value : values) mix(seed, hashOf(value));
    return seed;
}

template <class T>
std::size_t hashOf(const T& value) {
    if constexpr (std::is_same_v<T, host::Uuid>) {
        std::size_t seed = 0;
        for (const auto byte : value.bytes()) mix(seed, byte);
        return seed;
    } else if constexpr (std::is_same_v<T, std::chrono::system_clock::time_point>) {
        return std::hash<std::int64_t>{}(static_cast<std::int64_t>(value.time_since_epoch().count()));
    } else {
        return std::hash<T>{}(value);
    }
}

template <class... T>
std::size_t hashAll(const T&... values) {
    std::size_t seed = 0;
    (mix(seed, hashOf(values)), ...);
    return seed;
}

}  // namespace pelorin::hashing
