#include "DrevonApp/Controllers/StudioWindowController.hpp"

#include <QCloseEvent>
#include <QEvent>
#include <QLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/MainRedidIvuzuvView.hpp"
#include "DrevonApp/Views/StudioWarmUp.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"
#include "VyraKit/Design/VyraTaskbarEntry.hpp"

namespace drevon::app {

namespace {

constexpr QSize defaultSize{1260, 800};
constexpr QSize smallestSize{1000, 640};

QSettings frameSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Brantovel", "Drevon"); }

// Hides instead of closing once its owner agrees, and tells the owner. Never smaller than the studio's minimum nor
// than what its content needs, so no part of it is laid over another.
class StudioWindow final : public QWidget {
public:
    StudioWindow(std::function<bool()> mayClose, std::function<void()> onClose)
        : mayClose_(std::move(mayClose)), onClose_(std::move(onClose)) {
        setMinimumSize(smallestSize);
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest && layout()) {
            setMinimumSize(layout()->totalMinimumSize().expandedTo(smallestSize));
        }
        return handled;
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
    std::function<bool()> mayClose_;
    std::function<void()> onClose_;
};

void saveFrame(const QWidget& window) { frameSettings().setValue(studioWindowFrameKey, window.saveGeometry()); }

void restoreFrameOrCentre(QWidget& window) {
    const auto saved = frameSettings().value(studioWindowFrameKey).toByteArray();
    if (!saved.isEmpty() && window.restoreGeometry(saved)) return;
    window.resize(defaultSize);
    if (const auto* screen = QGuiApplication::primaryScreen()) {
        auto frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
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
    restoreFrameOrCentre(*window);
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
