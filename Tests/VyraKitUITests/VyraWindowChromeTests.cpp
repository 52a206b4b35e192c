/*
 * Exercises window chrome: titlebar measurements, the toolbar and header bar that use them, panel
 * placement and dragging. The arithmetic and the two drag trackers are driven with plain numbers
 * and recording callbacks, so thresholds, event order and cursor pushes and pops can be checked
 * without a window. Other tests use real Qt widgets, where metrics pass from a store to the header
 * bar and the sidebar clearance, and mouse events on a child widget reach the panel's tracker. A
 * drag runs in the order press, move, then release or cancel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "Support/TempDir.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFloatingPanel.hpp"
#include "VyraKit/Design/VyraUnifiedHeaderBar.hpp"
#include "VyraKit/Design/VyraUnifiedTitlebar.hpp"
#include "VyraKit/Design/VyraWindowDragArea.hpp"

namespace {

using vyra::VyraTitlebarButtonFrame;
using vyra::VyraUnifiedTitlebarMetrics;
using vyra::VyraUnifiedTitlebarMode;
using Frame = std::optional<VyraTitlebarButtonFrame>;

VyraUnifiedTitlebarMetrics measured(std::vector<Frame> buttons, bool fullScreen = false) {
    return vyra::measureTitlebarMetrics(800, fullScreen, buttons, 16, 14);
}

TEST(VyraTitlebarMetrics, FromButtonGeometry) {
    // Left, bottom, right, top, with y growing upwards. In a window 800 high this gives 68 + 14 =
    // 82 leading, a centre 800 - 780 = 20 down, a lower edge 800 - 772 = 28 down, and 28 + 14 = 42
    // as the clearance below it.
    const VyraTitlebarButtonFrame button{10, 772, 68, 788};
    // Left equals right, so there is no width. If it counted, the leading room would be 80 + 14 =
    // 94, not 82.
    const VyraTitlebarButtonFrame flat{80, 772, 80, 788};
    // Full screen ignores the buttons, and without a usable frame the fallback values apply. The
    // last row shows rounding up: 66.2 + 14 = 80.2 becomes 81.
    const struct {
        const char* what;
        VyraUnifiedTitlebarMetrics metrics;
        VyraUnifiedTitlebarMetrics expected;
    } cases[] = {
        {"full screen", measured({button}, true), {16, 26, 0, 16, true}},
        {"no buttons", measured({std::nullopt, std::nullopt, std::nullopt}), {93, 26, 23, 37, false}},
        {"one button", measured({std::nullopt, button, std::nullopt}), {82, 20, 28, 42, false}},
        {"a flat button is skipped", measured({button, flat}), {82, 20, 28, 42, false}},
        {"only flat buttons", measured({flat}), {93, 26, 23, 37, false}},
        {"fractional edge", VyraUnifiedTitlebarMetrics::calculate(66.2, 20, 28, false, 16, 14, 14),
         {81, 20, 28, 42, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.metrics, c.expected) << c.what;
    // The parentheses keep the commas in the braces from splitting the macro's arguments. Default
    // metrics differ from the measured fallback in the third value, 33 against 23.
    EXPECT_EQ(VyraUnifiedTitlebarMetrics{}, (VyraUnifiedTitlebarMetrics{93, 26, 33, 37, false}));
}

TEST(VyraUnifiedTitlebar, OneKitToolbarReplacingOthersOnlyInTheHeaderMode) {
    testsupport::qtApplication();
    QMainWindow window;
    auto* other = window.addToolBar("other");
    const auto toolbars = [&] { return window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly); };

    vyra::vyraConfigureUnifiedTitlebar(&window, VyraUnifiedTitlebarMode::fullHeightSidebar);
    ASSERT_EQ(toolbars().size(), 1);
    EXPECT_EQ(toolbars().front(), other);

    QWidget content;
    content.setContentsMargins(5, 5, 5, 5);
    vyra::vyraConfigureUnifiedTitlebar(&window, VyraUnifiedTitlebarMode::unifiedHeader, &content);
    // Configuring again must reuse the kit toolbar, not add a second one.
    vyra::vyraConfigureUnifiedTitlebar(&window, VyraUnifiedTitlebarMode::unifiedHeader);
    ASSERT_EQ(toolbars().size(), 1);
    EXPECT_EQ(toolbars().front()->objectName(), vyra::vyraUnifiedTitlebarToolbarName);
    EXPECT_EQ(content.contentsMargins(), QMargins());

    // Going back removes the kit toolbar, and the one it displaced doesn't return. No events are
    // processed before the check, so the removal has to be immediate.
    vyra::vyraConfigureUnifiedTitlebar(&window, VyraUnifiedTitlebarMode::fullHeightSidebar);
    EXPECT_TRUE(toolbars().isEmpty());
}

TEST(VyraUnifiedTitlebar, StorePublishesOnlyChangesAndHeaderBarsFollowIt) {
    testsupport::qtApplication();
    QMainWindow window;
    auto* root = new QWidget;
    window.setCentralWidget(root);
    auto* bar = new vyra::VyraUnifiedHeaderBar(new QWidget, 52, 14, 8, Qt::transparent);
    auto* sidebar = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->addWidget(bar);
    layout->addWidget(sidebar);

    // Outside a publishing root: the defaults.
    EXPECT_EQ(bar->layout()->contentsMargins(), QMargins(93, 8, 14, 8));
    // The default clearance of 37 plus the 8 passed in.
    EXPECT_DOUBLE_EQ(vyra::vyraSidebarTitlebarClearance(sidebar, 8), 45);

    // Measured at once: no window buttons inside this desktop's windows, so no room kept for them at the leading
    // edge beyond the full-screen margin, and the fallback clearances below them.
    auto* store = vyra::vyraUnifiedTitlebarWindow(root, VyraUnifiedTitlebarMode::unifiedHeader);
    EXPECT_EQ(store->metrics(), (VyraUnifiedTitlebarMetrics{16, 26, 23, 37, false}));
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(bar->layout()->contentsMargins(), QMargins(16, 8, 14, 8));
    // Counting starts after the first measurement. Showing and resizing again yield equal metrics,
    // which must not be announced.
    int published = 0;
    QObject::connect(store, &vyra::VyraTitlebarMetricsStore::metricsChanged, [&] { ++published; });
    window.resize(900, 600);
    window.show();
    window.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(published, 0);

    // The leading value is still 16, so the bar's margins stay put although the metrics changed.
    // The sidebar does follow, with 16 + 8 = 24.
    store->setMetrics({16, 26, 0, 16, true});
    EXPECT_EQ(bar->layout()->contentsMargins(), QMargins(16, 8, 14, 8));
    EXPECT_DOUBLE_EQ(vyra::vyraSidebarTitlebarClearance(sidebar, 8), 24);
    EXPECT_EQ(window.findChildren<QToolBar*>().size(), 1);
}

TEST(VyraWindowDragArea, DoubleClickFollowsTheTitlebarSetting) {
    using Action = vyra::VyraTitlebarDoubleClickAction;
    // Matching is exact: an unset value, an unlisted word such as "Fill" and the lower-case
    // "minimize" all end in zoom.
    const struct {
        std::optional<std::string> setting;
        Action action;
    } cases[] = {{std::nullopt, Action::zoom},           {"Maximize", Action::zoom}, {"Minimize", Action::minimize},
                 {"None", Action::none},                 {"Fill", Action::zoom},     {"minimize", Action::zoom}};
    for (const auto& c : cases) EXPECT_EQ(vyra::titlebarDoubleClickAction(c.setting), c.action) << c.setting.value_or("-");
}

TEST(VyraFloatingPanelPlacement, CentredFortyAboveTheMiddleAndNeverNearTheBottom) {
    // x is (1440 - 400) / 2 = 520, and y, growing upwards, is 25 + (875 - 300) / 2 + 40 = 352.5.
    EXPECT_EQ(vyra::centredPanelOrigin({0, 25, 1440, 875}, {400, 300}), QPointF(520, 352.5));
    // Centring would give 25 - 50 + 40 = 15, so the minimum of 24 above the area's bottom applies:
    // 25 + 24 = 49.
    EXPECT_EQ(vyra::centredPanelOrigin({0, 25, 1440, 200}, {400, 300}).y(), 49);
    // The same rule with y downwards: the panel's bottom edge 352.5 - 25 above the area's bottom.
    const QRectF area(0, 0, 1440, 875);
    const auto topLeft = vyra::centredPanelTopLeft(area, {400, 300});
    EXPECT_EQ(topLeft, QPointF(520, 875 - 327.5 - 300));
    EXPECT_EQ(vyra::centredPanelTopLeft({0, 0, 1440, 200}, {400, 300}).y(), 200 - 24 - 300);
}

// A tracker over a fake panel that records what it was told.
struct DragRecorder {
    // moveTo writes this and origin reads it back, so it plays the part of the panel's position.
    QPointF origin{100, 100};
    int pushes = 0;
    int pops = 0;
    std::vector<std::string> events;
    // The callbacks capture this, so a recorder must not be copied or moved. Declared last, the
    // tracker is built after the fields they use and destroyed before them.
    vyra::VyraPanelDragTracker tracker{{
        .origin = [this] { return origin; },
        .moveTo = [this](QPointF to) { origin = to; },
        .pushClosedHandCursor = [this] { ++pushes; },
        .popCursor = [this] { ++pops; },
        .sendSubstituteMouseUp = [this] { events.push_back("substitute"); },
    }};

    DragRecorder() {
        tracker.notices = {
            .began = [this] { events.push_back("began"); },
            .moved = [this] { events.push_back("moved"); },
            .ended = [this](QPointF at) { events.push_back("ended " + std::to_string(int(at.x()))); },
            .cancelled = [this] { events.push_back("cancelled"); },
        };
    }
};

TEST(VyraPanelDragTracker, StartsAtFourPointsAndFollowsThePointer) {
    using Routing = vyra::VyraPanelDragTracker::Routing;
    DragRecorder below;
    below.tracker.mouseDown({10, 10}, false);
    EXPECT_EQ(below.tracker.mouseDragged({10 + 3.99, 10}), Routing::passOn);
    EXPECT_EQ(below.origin, QPointF(100, 100));
    EXPECT_TRUE(below.events.empty());
    EXPECT_EQ(below.tracker.mouseUp(), Routing::passOn);
    EXPECT_FALSE(below.tracker.isArmed());

    DragRecorder drag;
    drag.tracker.mouseDown({10, 10}, false);
    // Exactly 4 points starts the drag, and the panel moves by the full distance from the press,
    // without subtracting the threshold.
    EXPECT_EQ(drag.tracker.mouseDragged({10, 14}), Routing::consume);
    EXPECT_EQ(drag.origin, QPointF(100, 104));
    // The offset counts from the press, not the previous move: (30, -30) is added to the starting
    // (100, 100).
    EXPECT_EQ(drag.tracker.mouseDragged({40, -20}), Routing::consume);
    EXPECT_EQ(drag.origin, QPointF(130, 70));
    // The real release is consumed, so a substitute mouse-up goes out before the end is reported.
    // The 130 is the panel's x, not the pointer's.
    EXPECT_EQ(drag.tracker.mouseUp(), Routing::consume);
    EXPECT_EQ(drag.events, (std::vector<std::string>{"began", "moved", "moved", "substitute", "ended 130"}));
    EXPECT_EQ(drag.pushes, 1);
    EXPECT_EQ(drag.pops, 1);
}

TEST(VyraPanelDragTracker, ControlsNeverArmAndCancelsReportOnlyABegunDrag) {
    DragRecorder control;
    control.tracker.mouseDown({10, 10}, true);
    control.tracker.mouseDragged({60, 60});
    EXPECT_EQ(control.origin, QPointF(100, 100));

    DragRecorder armed;
    armed.tracker.mouseDown({10, 10}, false);
    armed.tracker.cancel();
    EXPECT_TRUE(armed.events.empty());

    DragRecorder dragging;
    dragging.tracker.mouseDown({10, 10}, false);
    dragging.tracker.mouseDragged({20, 10});
    dragging.tracker.cancel();
    // A second cancel must not pop again, as the single push has already been undone.
    dragging.tracker.cancel();
    EXPECT_EQ(dragging.events.back(), "cancelled");
    EXPECT_EQ(dragging.pops, 1);
    // A new press starts over from idle.
    dragging.tracker.mouseDown({0, 0}, false);
    EXPECT_TRUE(dragging.tracker.isArmed());
    EXPECT_FALSE(dragging.tracker.isDragging());
}

TEST(VyraTearOffTracker, ReportsLeavingAfterEightPointsAndTheDropOutside) {
    int pushes = 0;
    int pops = 0;
    std::vector<std::string> events;
    vyra::VyraTearOffTracker tracker({.pushClosedHand = [&] { ++pushes; }, .pop = [&] { ++pops; }});
    tracker.onTearOffStateChanged = [&](bool outside) { events.push_back(outside ? "outside" : "inside"); };
    tracker.onTearOffDropped = [&](QPointF at) { events.push_back("dropped " + std::to_string(int(at.x()))); };
    const QRectF host(0, 0, 100, 100);

    // Starting near the right edge separates the two limits: the travel that begins the gesture,
    // and the host's edge plus margin at x = 104 that counts as leaving.
    tracker.mouseDown({95, 50});
    tracker.mouseDragged({102, 50}, host);  // 7 points: nothing yet
    EXPECT_EQ(pushes, 0);
    EXPECT_TRUE(events.empty());
    tracker.mouseDragged({103.5, 50}, host);  // 8.5 points, within the 4-point margin: inside
    EXPECT_EQ(pushes, 1);
    EXPECT_TRUE(events.empty());
    tracker.mouseDragged({150, 50}, host);
    tracker.mouseDragged({160, 50}, host);
    // The release gets no host rectangle, so the earlier drags decide that this is a drop outside.
    // The outside state is reset first, then the drop is announced at the release point.
    tracker.mouseUp({170, 50});
    EXPECT_EQ(events, (std::vector<std::string>{"outside", "inside", "dropped 170"}));
    EXPECT_EQ(pops, 1);

    events.clear();
    tracker.mouseDown({50, 50});
    tracker.mouseDragged({80, 50}, host);
    tracker.mouseUp({80, 50});
    EXPECT_TRUE(events.empty());
}

TEST(VyraFloatingPanelController, HideAlwaysDismissesAndToggleAlternates) {
    testsupport::qtApplication();
    int dismissed = 0;
    vyra::VyraFloatingPanelController controller({400, 300}, true, [&] { ++dismissed; });
    // Dismissal is reported even though nothing has been shown yet.
    controller.hide();
    EXPECT_EQ(dismissed, 1);
    // Makes a new field per opening, so finding just one later shows that the old content was
    // removed.
    const auto content = [] { return new QLineEdit; };
    controller.toggle(true, std::nullopt, content);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.panel()->size(), QSize(400, 300));
    EXPECT_EQ(controller.panel()->findChildren<QLineEdit*>().size(), 1);
    controller.toggle(true, std::nullopt, content);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(dismissed, 2);
    // The panel's bottom edge lines up with the anchor's: 500 + 20 - 300 = 220.
    controller.show(false, QRect(30, 500, 50, 20), content);
    EXPECT_EQ(controller.panel()->pos(), QPoint(30, 220));
    EXPECT_EQ(controller.panel()->findChildren<QLineEdit*>().size(), 1);
}

// Delivers the event synchronously. In Qt a move has no button of its own, only the held ones in
// buttons. The local point stays at (5, 5), because the test moves the pointer through the panel's
// location provider.
void press(QWidget* target, QEvent::Type type, Qt::MouseButtons buttons) {
    const QPointF at(5, 5);
    QMouseEvent event(type, at, target->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(VyraDraggableFloatingPanel, DragsByTheBackgroundButNeverByText) {
    testsupport::qtApplication();
    vyra::VyraDraggableFloatingPanel panel;
    auto* field = new QLineEdit(&panel);
    auto* background = new QWidget(&panel);
    // A layout constructed with a parent widget installs itself there, so panel.layout() is valid
    // right after.
    new QVBoxLayout(&panel);
    panel.layout()->addWidget(field);
    panel.layout()->addWidget(background);
    panel.setGeometry(200, 200, 300, 200);
    panel.show();
    QPointF pointer(0, 0);
    panel.screenMouseLocationProvider = [&] { return pointer; };
    std::vector<std::string> events;
    panel.onDragEnded = [&](QPoint) { events.push_back("ended"); };
    panel.onDragCancelled = [&] { events.push_back("cancelled"); };
    panel.onEscapePressed = [&] { events.push_back("escape"); };

    press(field, QEvent::MouseButtonPress, Qt::LeftButton);
    pointer = {50, 0};
    press(field, QEvent::MouseMove, Qt::LeftButton);
    press(field, QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(panel.pos(), QPoint(200, 200));

    pointer = {0, 0};
    press(background, QEvent::MouseButtonPress, Qt::LeftButton);
    pointer = {30, 40};
    press(background, QEvent::MouseMove, Qt::LeftButton);
    EXPECT_EQ(panel.pos(), QPoint(230, 240));
    EXPECT_TRUE(panel.dragTracker().isDragging());
    // Mid-drag, the cancellation is reported before the escape. The next call finds no drag and
    // reports the escape alone.
    panel.cancelOperation();
    EXPECT_EQ(events, (std::vector<std::string>{"cancelled", "escape"}));
    panel.cancelOperation();
    EXPECT_EQ(events, (std::vector<std::string>{"cancelled", "escape", "escape"}));

    // Hiding mid-drag cancels it too.
    events.clear();
    pointer = {0, 0};
    press(background, QEvent::MouseButtonPress, Qt::LeftButton);
    pointer = {10, 0};
    press(background, QEvent::MouseMove, Qt::LeftButton);
    panel.hide();
    EXPECT_EQ(events, std::vector<std::string>{"cancelled"});
    // The request has no effect, which leaves background moves to the drag tracker.
    panel.setMovableByWindowBackground(true);
    EXPECT_FALSE(panel.isMovableByWindowBackground());
}

}  // namespace
