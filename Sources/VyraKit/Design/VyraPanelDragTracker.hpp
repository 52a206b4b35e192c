#pragma once
// The drag of a floating panel by any point of it that is not a control: armed by a mouse-down, started
// once the pointer has moved 4 points, ended by the mouse-up or cancelled by Escape, losing the focus or
// hiding. The panel feeds it the pointer's screen positions and acts on what it answers.

#include <functional>

#include <QPointF>

namespace vyra {

class VyraPanelDragTracker {
public:
    static constexpr double startDistance = 4;

    // What becomes of the mouse event that was fed in.
    enum class Routing {
        passOn,   // the panel's content receives it
        consume,  // nobody else does
    };

    // What the tracker does to its panel.
    struct Panel {
        std::function<QPointF()> origin;
        std::function<void(QPointF)> moveTo;
        std::function<void()> pushClosedHandCursor;
        std::function<void()> popCursor;
        // Ends the press for the content with a mouse-up far outside it, in place of the real one.
        std::function<void()> sendSubstituteMouseUp;
    };

    // The owner's notices; `ended` receives the panel's origin at the mouse-up.
    struct Notices {
        std::function<void()> began;
        std::function<void()> moved;
        std::function<void(QPointF)> ended;
        std::function<void()> cancelled;
    };

    explicit VyraPanelDragTracker(Panel panel);

    Notices notices;

    Routing mouseDown(QPointF pointer, bool onInteractiveControl);
    Routing mouseDragged(QPointF pointer);
    Routing mouseUp();
    // Escape, losing the key focus, hiding: a drag that had begun is reported cancelled.
    void cancel();

    bool isArmed() const { return armed_; }
    bool isDragging() const { return dragging_; }

private:
    void reset(bool notifyCancelled);
    QPointF originFor(QPointF pointer) const;

    Panel panel_;
    bool armed_ = false;
    bool dragging_ = false;
    bool pushedCursor_ = false;
    QPointF startPointer_;
    QPointF startOrigin_;
};

}  // namespace vyra
