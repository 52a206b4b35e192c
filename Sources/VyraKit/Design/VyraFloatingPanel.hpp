#pragma once
// The kit's floating panels: frameless tool windows that stay above ordinary windows.
//
// - `VyraFloatingPanelController` shows a widget in such a panel, at an anchor or centred on the screen
//   under the pointer, and hides it on Escape or, if asked, when it loses the focus.
// - `VyraDraggableFloatingPanel` moves itself when dragged by any point that is not a control (text,
//   sliders, scroll bars, and widgets that track their own drags) and reports the drag to its owner.
// - `VyraTearOffDragRegion` is a handle inside any window that reports whether a drag has left its window
//   and where it was dropped outside.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "VyraKit/Design/VyraPanelDragTracker.hpp"
#include "VyraKit/Design/VyraTearOffTracker.hpp"

namespace vyra {

// Where a panel of `size` centred on a screen goes: 40 points above the centre of the visible area and
// never closer than 24 points to its bottom. `centredPanelOrigin` works in the screen's own terms
// (origin at the bottom left, y upwards, the panel's bottom-left corner); `centredPanelTopLeft` in Qt's
// (y downwards, the top-left corner).
QPointF centredPanelOrigin(QRectF visibleFrame, QSizeF size);
QPointF centredPanelTopLeft(QRectF availableGeometry, QSizeF size);

// Widgets that keep their own drags inside a draggable panel.
class VyraCustomDragTrackingView {
public:
    virtual ~VyraCustomDragTrackingView() = default;
};

// Whether a press on `widget` belongs to a control that tracks its own drags: text, sliders and scroll
// bars, or a widget inside one, or a widget that tracks its own drags.
bool isInteractiveControlThatTracksDrag(const QWidget* widget);

class VyraFloatingPanelController : public QObject {
    Q_OBJECT
public:
    VyraFloatingPanelController(QSize size, bool dismissOnResignKey, std::function<void()> onDismiss = {});
    ~VyraFloatingPanelController() override;

    bool isVisible() const;
    // The size of the next showing.
    void setSize(QSize size) { size_ = size; }
    // The content is made anew on every show; the panel itself is made once and kept.
    void show(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame,
              const std::function<QWidget*()>& content);
    void toggle(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame,
                const std::function<QWidget*()>& content);
    void hide();

    QWidget* panel() const { return panel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensurePanel();

    QSize size_;
    bool dismissOnResignKey_;
    std::function<void()> onDismiss_;
    QPointer<QWidget> panel_;
};

class VyraDraggableFloatingPanel : public QWidget {
    Q_OBJECT
public:
    explicit VyraDraggableFloatingPanel(QWidget* parent = nullptr);
    ~VyraDraggableFloatingPanel() override;

    std::function<void()> onEscapePressed;
    std::function<void(QRect)> onDragBegan;
    std::function<void(QRect)> onDragMoved;
    std::function<void(QPoint)> onDragEnded;
    std::function<void()> onDragCancelled;
    // The pointer in screen coordinates; the cursor's position unless replaced.
    std::function<QPointF()> screenMouseLocationProvider;

    // The panel moves only through its own drag: the window background never moves it.
    bool isMovableByWindowBackground() const { return false; }
    void setMovableByWindowBackground(bool) {}

    const VyraPanelDragTracker& dragTracker() const { return tracker_; }

    // Escape: a drag that has begun is cancelled (and reported) before `onEscapePressed` runs.
    void cancelOperation();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool routeMouse(QWidget* receiver, QEvent* event);

    VyraPanelDragTracker tracker_;
    QPointer<QWidget> pressReceiver_;
    bool sendingSubstitute_ = false;
};

class VyraTearOffDragRegion : public QWidget, public VyraCustomDragTrackingView {
    Q_OBJECT
public:
    VyraTearOffDragRegion(std::function<void(bool)> onTearOffStateChanged,
                          std::function<void(QPointF)> onTearOffDropped, QWidget* parent = nullptr);

    void setCallbacks(std::function<void(bool)> onTearOffStateChanged, std::function<void(QPointF)> onTearOffDropped);
    const VyraTearOffTracker& tracker() const { return tracker_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    VyraTearOffTracker tracker_;
};

}  // namespace vyra
