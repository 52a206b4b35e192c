#pragma once
// The endurance forecast's daily write volume taken over from a drive's own estimate.

#include <optional>

namespace drevon::app {

// The estimate rounded to a multiple of 5 GB (halves away from zero) and held within 10 to 500 GB; none for no
// estimate, one below 5 GB or one that is not a number, which leave the user's value as it is.
std::optional<double> whatIfDailyWriteFromEstimate(std::optional<double> estimatedDailyWriteGB);

}  // namespace drevon::app
