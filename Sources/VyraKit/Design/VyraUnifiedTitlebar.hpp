#pragma once
// A window whose top content is laid out around the window buttons. On this desktop the window manager
// draws the title bar and its buttons outside the window, so a measurement finds no button inside it and
// gives the fallback clearances; full screen gives the full-screen ones.
//
// `vyraUnifiedTitlebarWindow` watches the window of a root widget (resizes, full screen) and publishes
// its metrics through a store on that root; widgets below read them with `vyraTitlebarMetrics`.

#include <QObject>

#include "VyraKit/Design/VyraUnifiedTitlebarMetrics.hpp"

class QWidget;

namespace vyra {

// The object name of the kit's own, empty toolbar.
inline constexpr const char* vyraUnifiedTitlebarToolbarName = "com.brantovel.unifiedTitlebar";

// Gives a main window the kit's toolbar (`unifiedHeader`: replaces any other toolbar; again on a window
// that has it changes nothing) or takes the kit's toolbar away (`fullHeightSidebar`). Other windows
// carry no toolbars and are left as they are.
void vyraConfigureUnifiedTitlebar(QWidget* window, VyraUnifiedTitlebarMode mode);
// The same, after the hosted content is set to reach the window's edges (no margins).
void vyraConfigureUnifiedTitlebar(QWidget* window, VyraUnifiedTitlebarMode mode, QWidget* hostedContent);

VyraUnifiedTitlebarMetrics vyraMeasureTitlebarMetrics(const QWidget* window, double fullscreenLeading, double gap);

// The metrics published for one root; changes only when a measurement differs.
class VyraTitlebarMetricsStore : public QObject {
    Q_OBJECT
public:
    explicit VyraTitlebarMetricsStore(QObject* parent = nullptr);
    const VyraUnifiedTitlebarMetrics& metrics() const { return metrics_; }
    void setMetrics(const VyraUnifiedTitlebarMetrics& metrics);

signals:
    void metricsChanged(const vyra::VyraUnifiedTitlebarMetrics& metrics);

private:
    VyraUnifiedTitlebarMetrics metrics_;
};

// Configures `root`'s window once it has one and keeps the store on `root` measured: at once, again on
// a later turn of the event loop, and after every resize and window-state change. The store belongs to
// `root`.
VyraTitlebarMetricsStore* vyraUnifiedTitlebarWindow(QWidget* root, VyraUnifiedTitlebarMode mode,
                                                    double fullscreenLeading = 16, double trafficLightGap = 14);

// The store of the nearest ancestor (or `widget` itself) that has one; null outside such a root.
VyraTitlebarMetricsStore* vyraTitlebarMetricsStore(const QWidget* widget);
// What that store holds, else the default metrics.
VyraUnifiedTitlebarMetrics vyraTitlebarMetrics(const QWidget* widget);

}  // namespace vyra
