#pragma once
// Where the popover opens: under the tray icon when the tray sits at the top of the screen, above it when the
// tray sits at the bottom, centred on the icon and kept on the screen; centred on the screen when the tray does
// not say where its icon is.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace drevon::app {

inline constexpr QSize popoverSize{344, 350};

// The popover's top-left corner; `trayIcon` is empty when the tray gives no geometry.
QPoint popoverTopLeft(const QRect& trayIcon, const QRect& screenAvailable, QSize size = popoverSize);

}  // namespace drevon::app
