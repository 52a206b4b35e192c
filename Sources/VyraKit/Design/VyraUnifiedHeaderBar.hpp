#pragma once
// A window's top bar laid out around the window buttons: its content keeps the leading clearance of the
// nearest published title-bar metrics, a trailing and vertical padding and a minimum height, over a
// background colour; every empty point of the bar moves (or zooms) the window, while the controls in it
// keep their own clicks.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "VyraKit/Design/VyraUnifiedTitlebar.hpp"

namespace vyra {

class VyraWindowDragArea;

class VyraUnifiedHeaderBar : public QWidget {
    Q_OBJECT
public:
    VyraUnifiedHeaderBar(QWidget* content, double minHeight, double trailingPadding, double verticalPadding,
                         QColor backgroundColor, QWidget* parent = nullptr);

    const VyraUnifiedTitlebarMetrics& metrics() const { return metrics_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followStore();
    void apply(const VyraUnifiedTitlebarMetrics& metrics);

    double trailingPadding_;
    double verticalPadding_;
    QColor backgroundColor_;
    VyraWindowDragArea* dragArea_;
    QPointer<VyraTitlebarMetricsStore> store_;
    VyraUnifiedTitlebarMetrics metrics_;
};

// The top padding a sidebar running under the window buttons keeps: `extraTop` plus the nearest
// published sidebar clearance (the default one outside a root that publishes metrics).
double vyraSidebarTitlebarClearance(const QWidget* sidebar, double extraTop);

}  // namespace vyra
