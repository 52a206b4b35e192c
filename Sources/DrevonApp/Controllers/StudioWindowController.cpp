#include "DrevonApp/Controllers/StudioWindowController.hpp"

#include <QCloseEvent>
#include <QEvent>
#include <QMoveEvent>
#include <QShowEvent>
#include <QLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

#include "DrevonApp/Controllers/StudioWindowPlacement.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/MainRedidIvuzuvView.hpp"
#include "DrevonApp/Views/StudioWarmUp.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"
#include "VyraKit/Design/VyraTaskbarEntry.hpp"
#include "VyraKit/Design/VyraWindowFrameExtents.hpp"

namespace drevon::app {

namespace {

constexpr QSize defaultSize{1260, 800};
constexpr QSize smallestSize{1000, 640};

QSettings frameSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Brantovel", "Drevon"); }

// Decorations are known only once the window manager has framed the window: until then a usual title bar and
// border are allowed for.
constexpr QMargins assumedFrame{4, 32, 4, 4};

const QScreen* screenOf(const QWidget& window) {
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

// Hides instead of closing once its owner agrees, and tells the owner. Never smaller than the studio's minimum nor
// than what its content needs, so no part of it is laid over another, unless the screen has not that much room:
// the whole window stays on the screen, frame included.
class StudioWindow final : public QWidget {
public:
    StudioWindow(std::function<bool()> mayClose, std::function<void()> onClose)
        : mayClose_(std::move(mayClose)), onClose_(std::move(onClose)) {
        setMinimumSize(smallestSize);
        vyra::vyraWatchFrameExtents(*this, [this](QMargins frame) { fitFrame(frame); });
    }

    // Puts the window on its screen, `remembered` where it still fits.
    void place(const QMargins& frame, const std::optional<QRect>& remembered) {
        const auto* screen = screenOf(*this);
        if (!screen) {
            resize(defaultSize);
            return;
        }
        const auto available = screen->availableGeometry();
        const auto placement = placeStudioWindow(available, frame, remembered, defaultSize, smallestSize);
        ceiling_ = available.marginsRemoved(frame).size();
        setMinimumSize(minimumFor(placement.minimum));
        setGeometry(placement.geometry);
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest) setMinimumSize(minimumFor(smallestSize));
        return handled;
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (!shownBefore_) awaitingFrame_ = true;
        shownBefore_ = true;
    }

    // Once the window manager has framed the window, its real frame replaces the assumed one: the frame it declares,
    // else the one seen around the window.
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (!awaitingFrame_) return;
        const auto seen = frameGeometry();
        fitFrame(vyra::vyraWindowFrameExtents(*this).value_or(
            QMargins(geometry().left() - seen.left(), geometry().top() - seen.top(), seen.right() - geometry().right(),
                     seen.bottom() - geometry().bottom())));
    }

    void closeEvent(QCloseEvent* event) override {
        if (!mayClose_()) {
            event->ignore();
            return;
        }
        onClose_();
        QWidget::closeEvent(event);
    }

private:
    // Placed anew with the frame the first time it is known, when the framed window does not fit its screen.
    void fitFrame(const QMargins& frame) {
        if (!awaitingFrame_ || frame.isNull()) return;
        awaitingFrame_ = false;
        const auto* screen = screenOf(*this);
        if (screen && !screen->availableGeometry().contains(geometry().marginsAdded(frame)) && !isMaximized() &&
            !isFullScreen()) {
            place(frame, geometry());
        }
    }

    QSize minimumFor(QSize floor) const {
        auto minimum = layout() ? layout()->totalMinimumSize().expandedTo(floor) : floor;
        return ceiling_ ? minimum.boundedTo(*ceiling_) : minimum;
    }

    std::function<bool()> mayClose_;
    std::function<void()> onClose_;
    std::optional<QSize> ceiling_;
    bool shownBefore_ = false;
    bool awaitingFrame_ = false;
};

void saveFrame(const QWidget& window) { frameSettings().setValue(studioWindowFrameKey, window.saveGeometry()); }

void restoreFrameOrPlace(StudioWindow& window) {
    const auto saved = frameSettings().value(studioWindowFrameKey).toByteArray();
    std::optional<QRect> remembered;
    if (!saved.isEmpty() && window.restoreGeometry(saved)) {
        if (window.isMaximized() || window.isFullScreen()) return;
        remembered = window.geometry();
    }
    window.place(assumedFrame, remembered);
}

}  // namespace

RedidIvuzuvWindowController::RedidIvuzuvWindowController(RedidIvuzuvViewModel& viewModel,
                                                         vyra::VyraAppMenuController* menu)
    : viewModel_(viewModel), menu_(menu) {}

RedidIvuzuvWindowController::~RedidIvuzuvWindowController() {
    if (window_ && window_->isVisible()) saveFrame(*window_);
}

QWidget* RedidIvuzuvWindowController::window() const { return window_.get(); }

QWidget* RedidIvuzuvWindowController::ensureWindow() {
    if (window_) return window_.get();
    auto window = std::make_unique<StudioWindow>([this] { return !mayClose_ || mayClose_(); },
                                                 [this] {
                                                     viewModel_.stopLiveIOMonitor();
                                                     saveFrame(*window_);
                                                 });
    window->setWindowTitle(QStringLiteral("Drevon — by Brantovel"));
    auto* content = new QVBoxLayout(window.get());
    content->setContentsMargins(0, 0, 0, 0);
    mainView_ = new MainRedidIvuzuvView(viewModel_);
    content->addWidget(mainView_);
    if (menu_ && menu_->mainMenu()) {
        mainView_->setMenuBar(menu_->mainMenu());
        QObject::connect(&viewModel_, &RedidIvuzuvViewModel::languageChanged, menu_,
                         [menu = menu_] { menu->refreshMenuBarTitles(); });
    }
    restoreFrameOrPlace(*window);
    startStudioWarmUp(*window);
    window_ = std::move(window);
    return window_.get();
}

void RedidIvuzuvWindowController::setCloseRequestHandler(std::function<bool()> mayClose) {
    mayClose_ = std::move(mayClose);
}

void RedidIvuzuvWindowController::setTaskbarEntryHidden(bool hidden) {
    taskbarEntryHidden_ = hidden;
    if (window_) vyra::vyraSetTaskbarEntryHidden(*window_, hidden);
}

void RedidIvuzuvWindowController::show() {
    auto* window = ensureWindow();
    if (taskbarEntryHidden_ && !window->isVisible()) vyra::vyraSetTaskbarEntryHidden(*window, true);
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace drevon::app
