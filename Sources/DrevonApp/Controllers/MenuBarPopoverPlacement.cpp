#include "DrevonApp/Controllers/MenuBarPopoverPlacement.hpp"

#include <algorithm>

#include "VyraKit/Design/VyraFloatingPanel.hpp"

namespace drevon::app {

QPoint popoverTopLeft(const QRect& trayIcon, const QRect& screenAvailable, QSize size) {
    if (trayIcon.isEmpty()) return vyra::centredPanelTopLeft(screenAvailable, size).toPoint();
    const int rightmost = std::max(screenAvailable.left(), screenAvailable.right() + 1 - size.width());
    const int x = std::clamp(trayIcon.center().x() - size.width() / 2, screenAvailable.left(), rightmost);
    const bool trayAtTop = trayIcon.center().y() < screenAvailable.center().y();
    const int y = trayAtTop ? trayIcon.bottom() + 1 : trayIcon.top() - size.height();
    const int lowest = std::max(screenAvailable.top(), screenAvailable.bottom() + 1 - size.height());
    return {x, std::clamp(y, screenAvailable.top(), lowest)};
}

}  // namespace drevon::app
