/*
 * Keeps a bar's content clear of the window buttons by following the nearest store of title-bar
 * metrics. Being shown or given a new parent starts the search again, and each change the store
 * reports goes through apply into the layout's margins. A drag area lies beneath the content over
 * the whole bar.
 */
#include "VyraKit/Design/VyraUnifiedHeaderBar.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

#include "VyraKit/Design/VyraWindowDragArea.hpp"

namespace vyra {

VyraUnifiedHeaderBar::VyraUnifiedHeaderBar(QWidget* content, double minHeight, double trailingPadding,
                                           double verticalPadding, QColor backgroundColor, QWidget* parent)
    : QWidget(parent),
      trailingPadding_(trailingPadding),
      verticalPadding_(verticalPadding),
      backgroundColor_(backgroundColor),
      dragArea_(new VyraWindowDragArea(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(content, 0, Qt::AlignVCenter);
    setMinimumHeight(static_cast<int>(std::ceil(minHeight)));
    // Below the content, so the controls receive their clicks first and the drag area gets the
    // rest.
    dragArea_->lower();
    // Sets margins from the default metrics until a store is found.
    apply(metrics_);
}

bool VyraUnifiedHeaderBar::event(QEvent* event) {
    // A new parent further up sends this widget no ParentChange, so showing it checks again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) followStore();
    return QWidget::event(event);
}

void VyraUnifiedHeaderBar::followStore() {
    auto* store = vyraTitlebarMetricsStore(this);
    if (store == store_) return;
    // Otherwise the former store would go on changing the margins of a bar that has moved
    // elsewhere.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_) connect(store_, &VyraTitlebarMetricsStore::metricsChanged, this, &VyraUnifiedHeaderBar::apply);
    // Takes the current values at once, as the signal tells only of later changes.
    apply(store_ ? store_->metrics() : VyraUnifiedTitlebarMetrics{});
}

void VyraUnifiedHeaderBar::apply(const VyraUnifiedTitlebarMetrics& metrics) {
    metrics_ = metrics;
    const auto round = [](double points) { return static_cast<int>(std::lround(points)); };
    layout()->setContentsMargins(round(metrics.leadingClearance), round(verticalPadding_), round(trailingPadding_),
                                 round(verticalPadding_));
}

void VyraUnifiedHeaderBar::paintEvent(QPaintEvent*) {
    if (backgroundColor_.alpha() == 0) return;
    QPainter(this).fillRect(rect(), backgroundColor_);
}

void VyraUnifiedHeaderBar::resizeEvent(QResizeEvent* event) {
    // The drag area is not in the layout, so its size has to follow the bar's by hand.
    dragArea_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

double vyraSidebarTitlebarClearance(const QWidget* sidebar, double extraTop) {
    return extraTop + vyraTitlebarMetrics(sidebar).sidebarTopClearance;
}

}  // namespace vyra
