/*
 * Follows one drag from press to release and turns its points into callbacks. The press arms the
 * tracker, moves push the closed-hand cursor and report crossings of the host's edge, and the
 * release undoes both before it reports a drop.
 */
#include "VyraKit/Design/VyraTearOffTracker.hpp"

#include <cmath>

namespace vyra {

VyraTearOffTracker::VyraTearOffTracker(Cursor cursor) : cursor_(std::move(cursor)) {}

void VyraTearOffTracker::mouseDown(QPointF screenPoint) {
    tracking_ = true;
    outside_ = false;
    start_ = screenPoint;
}

void VyraTearOffTracker::mouseDragged(QPointF screenPoint, QRectF hostFrame) {
    if (!tracking_) return;
    const auto moved = screenPoint - start_;
    // The distance is measured in a straight line: a move of 5 by 5 is about 7.1 and does not
    // count yet, 6 by 6 is about 8.5 and does.
    if (std::hypot(moved.x(), moved.y()) < startDistance) return;
    if (!pushedCursor_) {
        cursor_.pushClosedHand();
        pushedCursor_ = true;
    }
    const bool outside =
        !hostFrame.adjusted(-hostMargin, -hostMargin, hostMargin, hostMargin).contains(screenPoint);
    // Only a change of side is reported, not every move.
    if (outside == outside_) return;
    outside_ = outside;
    if (onTearOffStateChanged) onTearOffStateChanged(outside);
}

void VyraTearOffTracker::mouseUp(QPointF screenPoint) {
    if (!tracking_) return;
    // Read before cleanup, which clears the flag; the drop is then reported with the tracker
    // already idle and the cursor restored.
    const bool wasOutside = outside_;
    cleanup();
    if (wasOutside && onTearOffDropped) onTearOffDropped(screenPoint);
}

void VyraTearOffTracker::cleanup() {
    tracking_ = false;
    if (outside_) {
        outside_ = false;
        if (onTearOffStateChanged) onTearOffStateChanged(false);
    }
    // A plain click pushed no cursor, so there is none to pop.
    if (pushedCursor_) {
        cursor_.pop();
        pushedCursor_ = false;
    }
}

}  // namespace vyra
