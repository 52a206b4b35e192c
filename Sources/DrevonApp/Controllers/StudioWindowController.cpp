#include "DrevonApp/Controllers/StudioWindowController.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/MainRedidIvuzuvView.hpp"
#include "DrevonApp/Views/StudioWarmUp.hpp"

namespace drevon::app {

namespace {

constexpr QSize defaultSize{1260, 800};
constexpr QSize minimumSize{1000, 640};

QSettings frameSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Brantovel", "Drevon"); }

// Hides instead of closing, and tells its owner first.
class StudioWindow final : public QWidget {
public:
    explicit StudioWindow(std::function<void()> onClose) : onClose_(std::move(onClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        onClose_();
        QWidget::closeEvent(event);
    }

private:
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

RedidIvuzuvWindowController::RedidIvuzuvWindowController(RedidIvuzuvViewModel& viewModel) : viewModel_(viewModel) {}

RedidIvuzuvWindowController::~RedidIvuzuvWindowController() {
    if (window_ && window_->isVisible()) saveFrame(*window_);
}

QWidget* RedidIvuzuvWindowController::window() const { return window_.get(); }

QWidget* RedidIvuzuvWindowController::ensureWindow() {
    if (window_) return window_.get();
    auto window = std::make_unique<StudioWindow>([this] {
        viewModel_.stopLiveIOMonitor();
        saveFrame(*window_);
    });
    window->setWindowTitle(QStringLiteral("Drevon — by Brantovel"));
    window->setMinimumSize(minimumSize);
    auto* content = new QVBoxLayout(window.get());
    content->setContentsMargins(0, 0, 0, 0);
    mainView_ = new MainRedidIvuzuvView(viewModel_);
    content->addWidget(mainView_);
    restoreFrameOrCentre(*window);
    startStudioWarmUp(*window);
    window_ = std::move(window);
    return window_.get();
}

void RedidIvuzuvWindowController::show() {
    auto* window = ensureWindow();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace drevon::app
