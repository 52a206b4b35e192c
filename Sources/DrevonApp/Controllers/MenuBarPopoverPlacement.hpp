#pragma once
// Where the popover opens: under the tray icon when the tray sits at the top of the screen, above it when the
// tray sits at the bottom, centred on the icon and kept on the screen's available area. Most trays do not say
// where their icon is: the popover then hangs the same way from the point where the icon was clicked, and is
// centred on the screen only when that point is unknown too.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <optional>

namespace drevon::app {

// The popover's full size; it is only as tall as its content asks, up to that.
inline constexpr QSize popoverSize{344, 350};
inline QSize popoverSizeFor(int contentHeight) {
    return {popoverSize.width(), std::clamp(contentHeight, 0, popoverSize.height())};
}

// The popover's top-left corner; `trayIcon` is empty when the tray gives no geometry.
QPoint popoverTopLeft(const QRect& trayIcon, std::optional<QPoint> activationPoint, const QRect& screenAvailable,
                      QSize size = popoverSize);

}  // namespace drevon::app
