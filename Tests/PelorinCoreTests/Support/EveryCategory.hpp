#pragma once
// Every file category, for scans that leave none out.

#include <set>

#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace rescuesupport {

inline const std::set<pelorin::RescueFileCategory> everyCategory = [] {
    const auto& all = allCases(host::Tag<pelorin::RescueFileCategory>{});
    return std::set<pelorin::RescueFileCategory>(all.begin(), all.end());
}();

}  // namespace rescuesupport
