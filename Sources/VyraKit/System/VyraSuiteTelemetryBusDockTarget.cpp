// Where the focus timer's dragged panel would land among the task list's two windows.

#include <algorithm>

#include "VyraKit/System/VyraSuiteTelemetryBus.hpp"

namespace vyra {
namespace {

// Share of the dragged frame a window must cover to take the drop without holding its centre.
constexpr double kMinimumOverlapShare = 0.22;

double overlapArea(const VyraRectangle& a, const VyraRectangle& b) {
    const double width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

bool qualifies(const VyraRectangle& dragged, const std::optional<VyraRectangle>& window) {
    if (!window) return false;
    if (!(dragged.width > 1 && dragged.height > 1 && window->width > 1 && window->height > 1)) return false;
    if (window->contains(dragged.midX(), dragged.midY())) return true;
    const double overlap = overlapArea(dragged, *window);
    return overlap > 0 && overlap / (dragged.width * dragged.height) >= kMinimumOverlapShare;
}

}  // namespace

std::optional<std::string> VyraSuiteTelemetryBus::detectDockDropTarget(
    const VyraRectangle& draggedFrame, const std::optional<VyraRectangle>& miniFrame,
    const std::optional<VyraRectangle>& studioFrame) {
    if (qualifies(draggedFrame, miniFrame)) return "mini";
    if (qualifies(draggedFrame, studioFrame)) return "studio";
    return std::nullopt;
}

}  // namespace vyra
