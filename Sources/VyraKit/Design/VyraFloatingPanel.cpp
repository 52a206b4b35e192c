/*
 * Places, shows and drags frameless windows, and feeds mouse events to two trackers that decide
 * what a drag means. The controller builds its panel on first use, swaps the content on each show,
 * and sends Escape and loss of focus through the same hide. The draggable panel watches mouse
 * events through an application-wide filter, passes left-button ones to its tracker, and lets the
 * tracker's answer decide whether the widget still receives them. The tear-off region handles its
 * own mouse events in global coordinates. Both trackers share the same pair of cursor functions,
 * whose calls must balance.
 */
#include "VyraKit/Design/VyraFloatingPanel.hpp"

#include <QAbstractSlider>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace vyra {

namespace {

constexpr Qt::WindowFlags kPanelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

// The screen under the pointer, else the primary one, else any.
QScreen* activeScreen() {
    if (auto* underPointer = QGuiApplication::screenAt(QCursor::pos())) return underPointer;
    if (auto* primary = QGuiApplication::primaryScreen()) return primary;
    const auto screens = QGuiApplication::screens();
    // Null when there is no screen at all; show then leaves the panel where it is.
    return screens.isEmpty() ? nullptr : screens.front();
}

// Override cursors form a stack in Qt, so every push needs exactly one pop, or the closed hand
// stays over the whole application.
void pushClosedHandCursor() { QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor); }
void popCursor() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace

// With y upwards, QRectF's top() is the smaller y and so the bottom edge here. In a 1920 by 1080
// area at the origin, a 400 by 300 panel gets x 960 - 200 = 760 and y 540 - 150 + 40 = 430. One
// 1120 high would get 20 and is held at 24.
QPointF centredPanelOrigin(QRectF visibleFrame, QSizeF size) {
    const double x = visibleFrame.center().x() - size.width() / 2;
    const double y = std::max(visibleFrame.center().y() - size.height() / 2 + 40, visibleFrame.top() + 24);
    return {x, y};
}

// For an area at y 30, 1050 high, and a 400 by 300 panel, the height from the bottom is 525 - 150
// + 40 = 415, and the top edge is 1080 - 415 - 300 = 365.
QPointF centredPanelTopLeft(QRectF availableGeometry, QSizeF size) {
    // The same rule measured from the area's bottom edge, then turned into a top edge.
    const auto fromBottom = centredPanelOrigin(QRectF(availableGeometry.left(), 0, availableGeometry.width(),
                                                      availableGeometry.height()),
                                               size);
    return {fromBottom.x(), availableGeometry.bottom() - fromBottom.y() - size.height()};
}

// Climbs the parents because a press often lands on an inner widget, such as the viewport of a
// text edit. The window itself is still tested before the climb stops, and a null widget gives
// false.
bool isInteractiveControlThatTracksDrag(const QWidget* widget) {
    for (auto* current = widget; current != nullptr; current = current->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(current) || qobject_cast<const QTextEdit*>(current) ||
            qobject_cast<const QPlainTextEdit*>(current) || qobject_cast<const QLabel*>(current) ||
            qobject_cast<const QAbstractSlider*>(current) ||
            dynamic_cast<const VyraCustomDragTrackingView*>(current) != nullptr) {
            return true;
        }
        if (current->isWindow()) break;
    }
    return false;
}

// ---- controller -------------------------------------------------------------------------------------

VyraFloatingPanelController::VyraFloatingPanelController(QSize size, bool dismissOnResignKey,
                                                         std::function<void()> onDismiss)
    : size_(size), dismissOnResignKey_(dismissOnResignKey), onDismiss_(std::move(onDismiss)) {}

// The panel has no parent to delete it. The QPointer is null if it was never made or is already
// gone, and deleting null does nothing.
VyraFloatingPanelController::~VyraFloatingPanelController() { delete panel_; }

bool VyraFloatingPanelController::isVisible() const { return panel_ && panel_->isVisible(); }

// Also makes a new panel if the old one was destroyed elsewhere, since the QPointer clears itself.
void VyraFloatingPanelController::ensurePanel() {
    if (panel_) return;
    panel_ = new QWidget(nullptr, kPanelFlags);
    panel_->setAttribute(Qt::WA_TranslucentBackground);
    panel_->setGeometry(0, 0, size_.width(), size_.height());
    new QVBoxLayout(panel_);
    panel_->layout()->setContentsMargins(0, 0, 0, 0);
    panel_->installEventFilter(this);
    auto* escape = new QShortcut(Qt::Key_Escape, panel_);
    connect(escape, &QShortcut::activated, this, &VyraFloatingPanelController::hide);
}

void VyraFloatingPanelController::show(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame,
                                       const std::function<QWidget*()>& content) {
    ensurePanel();
    // takeAt gives up the layout item but not its widget, so both are deleted here, before
    // content() builds the replacement. Pointers kept to the former content are dead from this
    // point.
    while (auto* previous = panel_->layout()->takeAt(0)) {
        delete previous->widget();
        delete previous;
    }
    panel_->layout()->addWidget(content());
    panel_->resize(size_);
    // An anchor wins over centring; with neither, the panel stays where it last was. For an anchor
    // with top 600 and height 40 and a panel 300 high, the top is 340. QRect's bottom() would be
    // 639, one short of the edge at 640.
    if (anchorFrame) {
        // The panel's bottom-left corner on the anchor's.
        panel_->move(anchorFrame->left(), anchorFrame->top() + anchorFrame->height() - size_.height());
    } else if (centeredOnActiveScreen) {
        if (auto* screen = activeScreen()) {
            panel_->move(centredPanelTopLeft(screen->availableGeometry(), size_).toPoint());
        }
    }
    panel_->show();
    panel_->raise();
    // The Escape shortcut works only in the active window, and only a window that was active can
    // report losing the focus.
    panel_->activateWindow();
}

void VyraFloatingPanelController::toggle(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame,
                                         const std::function<QWidget*()>& content) {
    if (isVisible()) {
        hide();
    } else {
        show(centeredOnActiveScreen, anchorFrame, content);
    }
}

// `onDismiss_` runs on every call, even when the panel was never made or is already hidden.
void VyraFloatingPanelController::hide() {
    if (panel_) panel_->hide();
    if (onDismiss_) onDismiss_();
}

bool VyraFloatingPanelController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != panel_) return false;
    // The visibility test keeps a deactivation that arrives after hiding from reporting a second
    // dismissal. Returning false lets the panel handle the event as well.
    if (event->type() == QEvent::WindowDeactivate && dismissOnResignKey_ && panel_->isVisible()) hide();
    return false;
}

// ---- draggable panel ---------------------------------------------------------------------------------

VyraDraggableFloatingPanel::VyraDraggableFloatingPanel(QWidget* parent)
    : QWidget(parent, kPanelFlags),
      screenMouseLocationProvider([] { return QPointF(QCursor::pos()); }),
      tracker_({
          .origin = [this] { return QPointF(pos()); },
          .moveTo = [this](QPointF origin) { move(origin.toPoint()); },
          .pushClosedHandCursor = pushClosedHandCursor,
          .popCursor = popCursor,
          .sendSubstituteMouseUp =
              [this] {
                  // Ends the press for the widget that received it, at a point far outside it, so
                  // that a button is released without being clicked. The QPointer is null if that
                  // widget has since been deleted.
                  if (!pressReceiver_) return;
                  const QPointF far(-10000, -10000);
                  QMouseEvent release(QEvent::MouseButtonRelease, far, mapToGlobal(far), Qt::LeftButton,
                                      Qt::NoButton, QGuiApplication::keyboardModifiers());
                  // The application-wide filter sees this event too. The flag makes it pass
                  // straight through, where it would otherwise call the tracker's mouseUp while
                  // the tracker is still inside this callback.
                  sendingSubstitute_ = true;
                  QCoreApplication::sendEvent(pressReceiver_, &release);
                  sendingSubstitute_ = false;
              },
      }) {
    // Each notice looks up the owner's callback when it fires, so callbacks can be set or replaced
    // after construction.
    tracker_.notices = {
        .began = [this] { if (onDragBegan) onDragBegan(frameGeometry()); },
        .moved = [this] { if (onDragMoved) onDragMoved(frameGeometry()); },
        .ended = [this](QPointF origin) { if (onDragEnded) onDragEnded(origin.toPoint()); },
        .cancelled = [this] { if (onDragCancelled) onDragCancelled(); },
    };
    // A filter on the panel alone would miss events sent to its child widgets; on the application
    // it sees them before the children do.
    qApp->installEventFilter(this);
    auto* escape = new QShortcut(Qt::Key_Escape, this);
    connect(escape, &QShortcut::activated, this, &VyraDraggableFloatingPanel::cancelOperation);
}

void VyraDraggableFloatingPanel::cancelOperation() {
    tracker_.cancel();
    if (onEscapePressed) onEscapePressed();
}

VyraDraggableFloatingPanel::~VyraDraggableFloatingPanel() {
    // Both steps belong in the body, while the members and callbacks that a cancelled drag uses
    // still exist.
    qApp->removeEventFilter(this);
    tracker_.cancel();
}

bool VyraDraggableFloatingPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees the whole application: objects that are not widgets, such as the native
    // window that gets the same mouse events first, and widgets of other windows are let through.
    if (widget == nullptr || widget->window() != this || sendingSubstitute_) return false;
    return routeMouse(widget, event);
}

bool VyraDraggableFloatingPanel::routeMouse(QWidget* receiver, QEvent* event) {
    using Routing = VyraPanelDragTracker::Routing;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Read in screen coordinates, because positions relative to the panel shift as the panel
    // moves.
    const auto pointer = screenMouseLocationProvider();
    Routing routing = Routing::passOn;
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        pressReceiver_ = receiver;
        routing = tracker_.mouseDown(pointer, isInteractiveControlThatTracksDrag(receiver));
    } else if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
        routing = tracker_.mouseDragged(pointer);
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        routing = tracker_.mouseUp();
    }
    return routing == Routing::consume;
}

void VyraDraggableFloatingPanel::changeEvent(QEvent* event) {
    // ActivationChange comes on gaining the focus as well as on losing it; only the loss cancels.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) tracker_.cancel();
    QWidget::changeEvent(event);
}

void VyraDraggableFloatingPanel::hideEvent(QHideEvent* event) {
    tracker_.cancel();
    QWidget::hideEvent(event);
}

// ---- tear-off region ---------------------------------------------------------------------------------

VyraTearOffDragRegion::VyraTearOffDragRegion(std::function<void(bool)> onTearOffStateChanged,
                                             std::function<void(QPointF)> onTearOffDropped, QWidget* parent)
    : QWidget(parent), tracker_({.pushClosedHand = pushClosedHandCursor, .pop = popCursor}) {
    setCursor(Qt::OpenHandCursor);
    setCallbacks(std::move(onTearOffStateChanged), std::move(onTearOffDropped));
}

void VyraTearOffDragRegion::setCallbacks(std::function<void(bool)> onTearOffStateChanged,
                                         std::function<void(QPointF)> onTearOffDropped) {
    tracker_.onTearOffStateChanged = std::move(onTearOffStateChanged);
    tracker_.onTearOffDropped = std::move(onTearOffDropped);
}

// Accepting the press makes this widget receive the moves and the release that follow, even
// outside its window.
void VyraTearOffDragRegion::mousePressEvent(QMouseEvent* event) {
    tracker_.mouseDown(event->globalPosition());
    event->accept();
}

void VyraTearOffDragRegion::mouseMoveEvent(QMouseEvent* event) {
    // The window's frame is read afresh on each move, in the same global coordinates as the
    // pointer.
    tracker_.mouseDragged(event->globalPosition(), window()->frameGeometry());
}

void VyraTearOffDragRegion::mouseReleaseEvent(QMouseEvent* event) { tracker_.mouseUp(event->globalPosition()); }

}  // namespace vyra
