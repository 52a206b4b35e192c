#pragma once
// The fixed colours the studio's views draw beside their visual style: alerts in red, temperature warnings in
// amber, and the platform's orange for blockers, wear and pre-failure badges.

#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app::StudioAlertColors {

inline vyra::VyraColor alertRed() { return {0.96, 0.26, 0.29, 1}; }
inline vyra::VyraColor temperatureAmber() { return {0.98, 0.73, 0.20, 1}; }
inline vyra::VyraColor systemOrange() { return {1.0, 0.584, 0.0, 1}; }

}  // namespace drevon::app::StudioAlertColors
