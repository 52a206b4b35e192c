#pragma once
// The two system colours the studio's tables borrow from the desktop (orange for a caution, red for a fault), in
// their dark-appearance shades, since the studio always draws over its dark ground.

#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app::StudioSystemColors {

inline vyra::VyraColor orange() { return vyra::VyraColor::rgb8(255, 159, 10); }
inline vyra::VyraColor red() { return vyra::VyraColor::rgb8(255, 69, 58); }

}  // namespace drevon::app::StudioSystemColors
