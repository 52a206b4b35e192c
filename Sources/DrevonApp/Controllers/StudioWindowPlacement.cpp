/*
 * Takes the frame off the screen's area, then fits either the remembered rectangle or a centred
 * one of the usual size into what is left.
 */
#include "DrevonApp/Controllers/StudioWindowPlacement.hpp"

#include <algorithm>

namespace drevon::app {

namespace {

bool fitsIn(QSize size, QSize room) { return size.width() <= room.width() && size.height() <= room.height(); }

// The rect moved the least that puts it inside `room`, which it fits in.
QRect movedInside(QRect rect, const QRect& room) {
    // QRect's right() is left + width - 1, hence the + 1: in a room from 0 to 99, a rect 40 wide
    // may start at 60 at most.
    rect.moveLeft(std::clamp(rect.left(), room.left(), room.right() + 1 - rect.width()));
    rect.moveTop(std::clamp(rect.top(), room.top(), room.bottom() + 1 - rect.height()));
    return rect;
}

}  // namespace

StudioWindowPlacement placeStudioWindow(const QRect& available, const QMargins& frame,
                                        const std::optional<QRect>& remembered, QSize usual, QSize smallest) {
    const auto room = available.marginsRemoved(frame);
    const auto minimum = smallest.boundedTo(room.size());
    // A remembered size below the minimum is dropped too, not enlarged.
    if (remembered && remembered->isValid() && fitsIn(remembered->size(), room.size()) &&
        fitsIn(minimum, remembered->size())) {
        return {movedInside(*remembered, room), minimum};
    }
    QRect placed(QPoint(), usual.boundedTo(room.size()));
    placed.moveCenter(room.center());
    return {movedInside(placed, room), minimum};
}

}  // namespace drevon::app
