#pragma once
// The fixed colours the studio's views draw states in beside their visual style: alerts in red, temperature
// warnings in amber, and the desktop's orange and red for cautions and faults, in their dark-appearance shades,
// since the studio always draws over its dark ground.

#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app::StudioColors {

inline vyra::VyraColor alertRed() { return {0.96, 0.26, 0.29, 1}; }
inline vyra::VyraColor temperatureAmber() { return {0.98, 0.73, 0.20, 1}; }
inline vyra::VyraColor orange() { return vyra::VyraColor::rgb8(255, 159, 10); }
inline vyra::VyraColor red() { return vyra::VyraColor::rgb8(255, 69, 58); }

}  // namespace drevon::app::StudioColors
