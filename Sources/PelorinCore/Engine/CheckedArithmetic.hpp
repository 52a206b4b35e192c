#pragma once
// Offsets on a raw source come from the bytes being parsed, so every sum and product that makes one
// is checked: a damaged structure must never wrap around to a plausible position.

#include <concepts>
#include <optional>

namespace pelorin {

template <std::unsigned_integral T>
constexpr std::optional<T> checkedAdd(T a, T b) {
    T result{};
    if (__builtin_add_overflow(a, b, &result)) return std::nullopt;
    return result;
}

template <std::unsigned_integral T>
constexpr std::optional<T> checkedMultiply(T a, T b) {
    T result{};
    if (__builtin_mul_overflow(a, b, &result)) return std::nullopt;
    return result;
}

}  // namespace pelorin
