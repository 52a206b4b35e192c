/*
 * Publishes a window's title-bar metrics to the widgets inside it. An observer owned by the store
 * watches the root and its window, configures the window's toolbar when it first meets that
 * window, and measures again on resizes and state changes. The store passes on only real changes,
 * and widgets find it by walking up their parents. The store belongs to the root and the observer
 * to the store, so all of it ends with the root.
 */
#include "VyraKit/Design/VyraUnifiedTitlebar.hpp"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

namespace vyra {

namespace {

QToolBar* kitToolbar(QMainWindow* window) {
    // The name tells the toolbar made here from others, and the search stops at direct children so
    // that toolbars nested in the content are not touched.
    return window->findChild<QToolBar*>(vyraUnifiedTitlebarToolbarName, Qt::FindDirectChildrenOnly);
}

// Measures the watched window whenever it may have changed and hands a changed record to the store.
class TitlebarObserver : public QObject {
public:
    TitlebarObserver(QWidget* root, VyraTitlebarMetricsStore* store, VyraUnifiedTitlebarMode mode,
                     double fullscreenLeading, double gap)
        : QObject(store), root_(root), store_(store), mode_(mode), fullscreenLeading_(fullscreenLeading), gap_(gap) {
        root->installEventFilter(this);
        attach();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ParentChange:
            case QEvent::Show:
                if (watched == root_) attach();
                break;
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                if (watched == window_) report();
                break;
            default:
                break;
        }
        // The filter only listens: each event goes on to its widget.
        return false;
    }

private:
    // Called at construction and whenever the root is shown or gets a new parent, since either may
    // put it in another window. In the same window it only measures again.
    void attach() {
        QWidget* window = root_->window();
        if (window == window_) {
            report();
            return;
        }
        if (window_) window_->removeEventFilter(this);
        window_ = window;
        vyraConfigureUnifiedTitlebar(window, mode_);
        if (window != root_) window->installEventFilter(this);
        report();
        // Measures once more when control is back in the event loop, after the work now under way
        // has settled. With this object as the context, the call is dropped if the observer is
        // gone by then.
        QTimer::singleShot(0, this, [this] { report(); });
    }

    void report() {
        // The pointer clears itself when the window is destroyed.
        if (!window_) return;
        store_->setMetrics(vyraMeasureTitlebarMetrics(window_, fullscreenLeading_, gap_));
    }

    QWidget* root_;
    VyraTitlebarMetricsStore* store_;
    QPointer<QWidget> window_;
    VyraUnifiedTitlebarMode mode_;
    double fullscreenLeading_;
    double gap_;
};

}  // namespace

// Can be repeated: a second call with the same mode finds the toolbar present or absent as wanted
// and changes nothing. A window that is not a QMainWindow is left alone.
void vyraConfigureUnifiedTitlebar(QWidget* window, VyraUnifiedTitlebarMode mode) {
    auto* mainWindow = qobject_cast<QMainWindow*>(window);
    if (mainWindow == nullptr) return;
    if (mode == VyraUnifiedTitlebarMode::fullHeightSidebar) {
        // This mode removes only the toolbar made here; others in the window stay.
        if (auto* toolbar = kitToolbar(mainWindow)) {
            mainWindow->removeToolBar(toolbar);
            delete toolbar;
        }
        return;
    }
    if (kitToolbar(mainWindow) != nullptr) return;
    // The window's other direct toolbars are deleted and not just hidden, so no caller may keep a
    // pointer to one.
    for (auto* other : mainWindow->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        mainWindow->removeToolBar(other);
        delete other;
    }
    auto* toolbar = new QToolBar(mainWindow);
    toolbar->setObjectName(vyraUnifiedTitlebarToolbarName);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Disabled, so the toolbar cannot be switched off from the window's context menu.
    toolbar->toggleViewAction()->setEnabled(false);
    // Empty and without a handle, it takes no room of the window's content.
    toolbar->setMaximumHeight(0);
    mainWindow->addToolBar(toolbar);
}

void vyraConfigureUnifiedTitlebar(QWidget* window, VyraUnifiedTitlebarMode mode, QWidget* hostedContent) {
    if (hostedContent != nullptr) hostedContent->setContentsMargins(0, 0, 0, 0);
    vyraConfigureUnifiedTitlebar(window, mode);
}

VyraUnifiedTitlebarMetrics vyraMeasureTitlebarMetrics(const QWidget* window, double fullscreenLeading, double gap) {
    // The window manager's buttons lie outside the window: there is none to measure inside it, and none to make
    // room for, so the header starts at the leading margin it has in full screen.
    auto metrics = measureTitlebarMetrics(window->height(), window->isFullScreen(), {}, fullscreenLeading, gap);
    metrics.leadingClearance = fullscreenLeading;
    return metrics;
}

VyraTitlebarMetricsStore::VyraTitlebarMetricsStore(QObject* parent) : QObject(parent) {}

void VyraTitlebarMetricsStore::setMetrics(const VyraUnifiedTitlebarMetrics& metrics) {
    // Equal records stop here, so a resize that alters no metric causes no new layout in the
    // listeners.
    if (metrics == metrics_) return;
    // Stored before the signal, so a listener that calls metrics() already reads the new values.
    metrics_ = metrics;
    emit metricsChanged(metrics_);
}

VyraTitlebarMetricsStore* vyraUnifiedTitlebarWindow(QWidget* root, VyraUnifiedTitlebarMode mode,
                                                    double fullscreenLeading, double trafficLightGap) {
    // Being a direct child of the root is what lets vyraTitlebarMetricsStore find it.
    auto* store = new VyraTitlebarMetricsStore(root);
    // The observer measures in its constructor, so the store returned already holds the window's
    // metrics; a caller that connects afterwards must read them once itself.
    new TitlebarObserver(root, store, mode, fullscreenLeading, trafficLightGap);
    return store;
}

VyraTitlebarMetricsStore* vyraTitlebarMetricsStore(const QWidget* widget) {
    // Starts at the widget itself and takes the first store on the way up, so a nested root hides
    // an outer one. The walk follows parents across window borders, so a dialog can find the store
    // of the window it belongs to.
    for (auto* current = widget; current != nullptr; current = current->parentWidget()) {
        if (auto* store = current->findChild<VyraTitlebarMetricsStore*>(QString(), Qt::FindDirectChildrenOnly)) {
            return store;
        }
    }
    return nullptr;
}

VyraUnifiedTitlebarMetrics vyraTitlebarMetrics(const QWidget* widget) {
    const auto* store = vyraTitlebarMetricsStore(widget);
    // This is a copy taken now; a widget that must follow later changes connects to the store.
    return store != nullptr ? store->metrics() : VyraUnifiedTitlebarMetrics{};
}

}  // namespace vyra
