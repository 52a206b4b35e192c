#pragma once
// The rescue buttons of the hero header and of the sector log: Pelorin where this desktop hands it pelorin:// links,
// else the GNU ddrescue commands that clone the drive, put on the clipboard.

#include <string>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

struct RescueAction {
    std::string label;
    std::string toolTip;  // empty where the label says it all
};

RescueAction heroRescueAction(bool pelorinTakesLinks, vyra::VyraLanguage language);
RescueAction sectorLogCloneAction(bool pelorinTakesLinks, vyra::VyraLanguage language);
// The small button beside an alert or the safety rule: the tool's name alone, doing what the hero's button does.
RescueAction compactRescueAction(bool pelorinTakesLinks, vyra::VyraLanguage language);

}  // namespace drevon::app
