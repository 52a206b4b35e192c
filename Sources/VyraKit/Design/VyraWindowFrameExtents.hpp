#pragma once
// The frame a window manager draws around a window, as it declares it (_NET_FRAME_EXTENTS on X11): the borders and
// title bar beside each edge. Main thread only.

#include <QMargins>

#include <functional>
#include <optional>

class QWidget;

namespace vyra {

// None off X11, before the window manager has framed the window, or without a window manager that declares it.
std::optional<QMargins> vyraWindowFrameExtents(const QWidget& window);

// Calls `declared` on the main thread each time the window manager declares the window's frame, for as long as the
// window lives. A window manager that frames a window where it asked to be gives it no move event to learn it by.
void vyraWatchFrameExtents(QWidget& window, std::function<void(QMargins)> declared);

}  // namespace vyra
