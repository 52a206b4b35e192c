/*
 * Turns mouse events into panel moves through three states: idle, armed and dragging. Each press
 * starts from a reset, and the release and cancel paths of a drag go through the same reset, which
 * keeps cursor pushes and pops paired.
 */
#include "VyraKit/Design/VyraPanelDragTracker.hpp"

#include <cmath>

namespace vyra {

VyraPanelDragTracker::VyraPanelDragTracker(Panel panel) : panel_(std::move(panel)) {}

// The flags are cleared before the notice goes out, so its handler already finds the tracker idle.
void VyraPanelDragTracker::reset(bool notifyCancelled) {
    const bool hadBegun = dragging_;
    armed_ = false;
    dragging_ = false;
    if (pushedCursor_) {
        panel_.popCursor();
        pushedCursor_ = false;
    }
    if (notifyCancelled && hadBegun && notices.cancelled) notices.cancelled();
}

// Measured from the press, not the last event, so rounding cannot build up: origin (100, 50) and a
// pointer moved by (3, 4) give (103, 54).
QPointF VyraPanelDragTracker::originFor(QPointF pointer) const { return startOrigin_ + (pointer - startPointer_); }

VyraPanelDragTracker::Routing VyraPanelDragTracker::mouseDown(QPointF pointer, bool onInteractiveControl) {
    // Drops a drag whose mouse-up never arrived, without a notice.
    reset(false);
    if (!onInteractiveControl) {
        armed_ = true;
        startPointer_ = pointer;
        startOrigin_ = panel_.origin();
    }
    return Routing::passOn;
}

VyraPanelDragTracker::Routing VyraPanelDragTracker::mouseDragged(QPointF pointer) {
    if (!armed_) return Routing::passOn;
    if (!dragging_) {
        const auto moved = pointer - startPointer_;
        if (std::hypot(moved.x(), moved.y()) < startDistance) return Routing::passOn;
        dragging_ = true;
        if (!pushedCursor_) {
            panel_.pushClosedHandCursor();
            pushedCursor_ = true;
        }
        panel_.moveTo(originFor(pointer));
        if (notices.began) notices.began();
        if (notices.moved) notices.moved();
        return Routing::consume;
    }
    panel_.moveTo(originFor(pointer));
    if (notices.moved) notices.moved();
    return Routing::consume;
}

VyraPanelDragTracker::Routing VyraPanelDragTracker::mouseUp() {
    if (!dragging_) {
        armed_ = false;
        return Routing::passOn;
    }
    // Read before the callbacks below can move the panel.
    const auto origin = panel_.origin();
    reset(false);
    panel_.sendSubstituteMouseUp();
    if (notices.ended) notices.ended(origin);
    return Routing::consume;
}

void VyraPanelDragTracker::cancel() { reset(true); }

}  // namespace vyra
