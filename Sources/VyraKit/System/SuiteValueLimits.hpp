#pragma once
// The limits the suite's records apply to the values they are built with. Each names what a value that is not a
// number becomes, since a plain comparison would let it through.

#include <algorithm>
#include <cmath>
#include <concepts>

namespace vyra::suitelimits {

// `value`, or `low` when it is smaller or not a number.
inline double notBelow(double value, double low) { return value >= low ? value : low; }

// `value` brought into [low, high]; not a number becomes `whenNotANumber`.
inline double within(double value, double low, double high, double whenNotANumber) {
    return std::isnan(value) ? whenNotANumber : std::clamp(value, low, high);
}

template <std::integral T>
constexpr T notBelow(T value, T low) {
    return std::max(value, low);
}

}  // namespace vyra::suitelimits
