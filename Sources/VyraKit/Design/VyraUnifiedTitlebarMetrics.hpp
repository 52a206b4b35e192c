#pragma once
// The clearances a window's top content keeps around the window buttons: measured once per resize and
// full-screen change, and read by header bars and sidebars.

#include <optional>
#include <span>

namespace vyra {

enum class VyraUnifiedTitlebarMode {
    unifiedHeader,      // the window carries the kit's own empty toolbar
    fullHeightSidebar,  // the kit's toolbar is removed; another toolbar is left alone
};

struct VyraUnifiedTitlebarMetrics {
    static constexpr double standardHeight = 52;
    static constexpr double fallbackLeadingClearance = 93;
    static constexpr double fullscreenLeadingMargin = 16;
    static constexpr double trafficLightGap = 14;
    static constexpr double sidebarTrafficLightVerticalGap = 14;

    // Points; vertical distances are measured downwards from the window's top edge. The defaults are
    // what is read before anything was measured.
    double leadingClearance = 93;
    double trafficLightCenterY = 26;
    double trafficLightBottomY = 33;
    double sidebarTopClearance = 37;
    bool isFullScreen = false;

    // Raw button geometry made into clearances; a value of 0 or less means "not measured".
    static VyraUnifiedTitlebarMetrics calculate(double trafficLightMaxX, double trafficLightCenterY,
                                                double trafficLightBottomY, bool isFullScreen,
                                                double fullscreenLeading, double gap, double sidebarVerticalGap);

    bool operator==(const VyraUnifiedTitlebarMetrics&) const = default;
};

// One window button's frame in window coordinates: origin at the bottom left, y upwards.
struct VyraTitlebarButtonFrame {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
};

// The metrics of a window of height `windowHeight` from its buttons in the order close, minimise, zoom;
// a missing or hidden button is nothing, and a frame without area is skipped.
VyraUnifiedTitlebarMetrics measureTitlebarMetrics(double windowHeight, bool isFullScreen,
                                                  std::span<const std::optional<VyraTitlebarButtonFrame>> buttons,
                                                  double fullscreenLeading, double gap);

}  // namespace vyra
