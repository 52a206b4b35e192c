#pragma once
// The bounds records apply when they are created. A value that is not a number never survives a
// clamp: it becomes the lower bound, so a broken measurement cannot travel on as NaN.

#include <algorithm>
#include <cmath>

namespace ferrow {

inline double atLeastZero(double value) { return std::isnan(value) ? 0.0 : std::max(value, 0.0); }

inline double clampedFraction(double value) { return std::min(atLeastZero(value), 1.0); }

}  // namespace ferrow
