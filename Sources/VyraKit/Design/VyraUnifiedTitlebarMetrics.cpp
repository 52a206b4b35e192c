/*
 * Turns the frames of the window buttons into the clearances that top content keeps.
 * `measureTitlebarMetrics` gathers the right edge, lower edge and centre of the usable frames and
 * hands them to `calculate`, which replaces what was not measured with fallbacks.
 */
#include "VyraKit/Design/VyraUnifiedTitlebarMetrics.hpp"

#include <algorithm>
#include <cmath>

namespace vyra {

VyraUnifiedTitlebarMetrics VyraUnifiedTitlebarMetrics::calculate(double trafficLightMaxX, double trafficLightCenterY,
                                                                 double trafficLightBottomY, bool isFullScreen,
                                                                 double fullscreenLeading, double gap,
                                                                 double sidebarVerticalGap) {
    // Filled by position in the order of the struct's fields, so reordering those fields changes
    // the result here without an error.
    if (isFullScreen) return {fullscreenLeading, 26, 0, fullscreenLeading, true};
    const double bottom = trafficLightBottomY > 0 ? trafficLightBottomY : 23;
    // With a right edge of 70, a lower edge of 30 and gaps of 14, this gives a leading clearance
    // of 84 and a sidebar clearance of 44.
    return {
        .leadingClearance = trafficLightMaxX > 0 ? std::ceil(trafficLightMaxX + gap) : fallbackLeadingClearance,
        .trafficLightCenterY = trafficLightCenterY > 0 ? trafficLightCenterY : 26,
        .trafficLightBottomY = bottom,
        .sidebarTopClearance = std::ceil(bottom + sidebarVerticalGap),
        .isFullScreen = false,
    };
}

VyraUnifiedTitlebarMetrics measureTitlebarMetrics(double windowHeight, bool isFullScreen,
                                                  std::span<const std::optional<VyraTitlebarButtonFrame>> buttons,
                                                  double fullscreenLeading, double gap) {
    double maxX = 0;
    double bottom = 0;
    double center = 0;
    if (!isFullScreen) {
        for (const auto& button : buttons) {
            if (!button || button->maxX - button->minX <= 0 || button->maxY - button->minY <= 0) continue;
            maxX = std::max(maxX, button->maxX);
            // Flips y: in a window 800 high, a button with minY 770 ends 30 below the top.
            bottom = std::max(bottom, windowHeight - button->minY);
            // Not accumulated like the two maxima: the last usable button decides the centre.
            center = ((windowHeight - button->maxY) + (windowHeight - button->minY)) / 2;
        }
    }
    return VyraUnifiedTitlebarMetrics::calculate(maxX, center, bottom, isFullScreen, fullscreenLeading, gap,
                                                 VyraUnifiedTitlebarMetrics::sidebarTrafficLightVerticalGap);
}

}  // namespace vyra
