#pragma once
// Integer arithmetic that sticks at the type's bounds instead of wrapping. Counters come from
// devices and stored files, so sums and differences of them must never overflow.

#include <concepts>
#include <limits>

namespace host {

template <std::integral T>
constexpr T saturatingAdd(T a, T b) {
    T result{};
    if (!__builtin_add_overflow(a, b, &result)) return result;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <std::integral T>
constexpr T saturatingSubtract(T a, T b) {
    T result{};
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    if constexpr (std::is_unsigned_v<T>) {
        return 0;
    } else {
        return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
    }
}

template <std::integral T>
constexpr T saturatingMultiply(T a, T b) {
    T result{};
    if (!__builtin_mul_overflow(a, b, &result)) return result;
    if constexpr (std::is_unsigned_v<T>) {
        return std::numeric_limits<T>::max();
    } else {
        return (a < 0) == (b < 0) ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
    }
}

}  // namespace host
