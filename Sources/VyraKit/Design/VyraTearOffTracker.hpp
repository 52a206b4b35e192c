#pragma once
// The drag of a tear-off handle: once the pointer has moved 8 points it reports whether it is outside
// the host window (the window's frame grown by 4 points on every side), and on release outside where it
// was dropped. Release always reports "back inside" first.

#include <functional>

#include <QPointF>
#include <QRectF>

namespace vyra {

class VyraTearOffTracker {
public:
    static constexpr double startDistance = 8;
    static constexpr double hostMargin = 4;

    struct Cursor {
        std::function<void()> pushClosedHand;
        std::function<void()> pop;
    };

    explicit VyraTearOffTracker(Cursor cursor);

    std::function<void(bool)> onTearOffStateChanged;
    std::function<void(QPointF)> onTearOffDropped;

    void mouseDown(QPointF screenPoint);
    void mouseDragged(QPointF screenPoint, QRectF hostFrame);
    void mouseUp(QPointF screenPoint);

    bool isTracking() const { return tracking_; }
    bool isOutsideHost() const { return outside_; }

private:
    void cleanup();

    Cursor cursor_;
    bool tracking_ = false;
    bool outside_ = false;
    bool pushedCursor_ = false;
    QPointF start_;
};

}  // namespace vyra
