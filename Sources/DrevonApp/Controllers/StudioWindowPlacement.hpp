#pragma once
// Where the studio window opens: wholly inside the screen's available area, title bar and frame included, so it
// can always be moved. Its usual size where that fits, else as much of it as fits; a remembered frame only where
// its size still fits, moved in when it hangs off the screen.

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

namespace drevon::app {

struct StudioWindowPlacement {
    QRect geometry;  // the window's own area, without the frame
    QSize minimum;   // the smallest the window may become, never more than fits
};

StudioWindowPlacement placeStudioWindow(const QRect& available, const QMargins& frame,
                                        const std::optional<QRect>& remembered, QSize usual, QSize smallest);

}  // namespace drevon::app
