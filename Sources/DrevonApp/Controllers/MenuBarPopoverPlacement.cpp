/*
 * Picks an anchor, hangs the popover from it and clamps the result to the available area.
 */
#include "DrevonApp/Controllers/MenuBarPopoverPlacement.hpp"

#include <algorithm>

#include "VyraKit/Design/VyraFloatingPanel.hpp"

namespace drevon::app {

QPoint popoverTopLeft(const QRect& trayIcon, std::optional<QPoint> activationPoint, const QRect& screenAvailable,
                      QSize size) {
    if (trayIcon.isEmpty() && !activationPoint) return vyra::centredPanelTopLeft(screenAvailable, size).toPoint();
    const QRect anchor = trayIcon.isEmpty() ? QRect(*activationPoint, QSize(1, 1)) : trayIcon;
    // QRect::right() is the last pixel inside, hence the + 1: a 1920 wide screen at 0 and a 344
    // wide popover give 1576. The max keeps clamp's bounds in order when the popover is wider than
    // the screen.
    const int rightmost = std::max(screenAvailable.left(), screenAvailable.right() + 1 - size.width());
    const int x = std::clamp(anchor.center().x() - size.width() / 2, screenAvailable.left(), rightmost);
    const bool trayAtTop = anchor.center().y() < screenAvailable.center().y();
    const int y = trayAtTop ? anchor.bottom() + 1 : anchor.top() - size.height();
    const int lowest = std::max(screenAvailable.top(), screenAvailable.bottom() + 1 - size.height());
    return {x, std::clamp(y, screenAvailable.top(), lowest)};
}

}  // namespace drevon::app
