/*
 * Switches a title and its controls between one row and two by turning the direction of a single
 * box layout. That direction is the only record of the state, and the reported height and the
 * resize handler compare the width with the same one-line width, so the height a parent grants
 * fits the arrangement chosen.
 */
#include "VyraKit/Design/VyraTitledToolbar.hpp"

#include <QBoxLayout>

#include <algorithm>

namespace vyra {

VyraTitledToolbar::VyraTitledToolbar(QWidget* title, QWidget* controls, int spacing, QWidget* parent)
    : QWidget(parent), title_(title), controls_(controls), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    // The sizes below decide; the layout only places the two.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    layout_->addWidget(title_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout_->addStretch(1);
    layout_->addWidget(controls_, 0, Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool VyraTitledToolbar::isStacked() const { return layout_->direction() == QBoxLayout::TopToBottom; }

int VyraTitledToolbar::oneLineWidth() const {
    return title_->sizeHint().width() + layout_->spacing() + controls_->sizeHint().width();
}

QSize VyraTitledToolbar::sizeHint() const { return {oneLineWidth(), heightForWidth(oneLineWidth())}; }

QSize VyraTitledToolbar::minimumSizeHint() const {
    // Only the title may shrink here; the controls keep their full width.
    const int width = std::max(title_->minimumSizeHint().width(), controls_->sizeHint().width());
    return {width, heightForWidth(width)};
}

int VyraTitledToolbar::heightForWidth(int width) const {
    const int title = title_->sizeHint().height();
    const int controls = controls_->sizeHint().height();
    // With heights of 20 and 28, a spacing of 8 and a one-line width of 328, a width of 328 needs
    // a height of 28, while 327 needs 20 + 8 + 28 = 56.
    return width >= oneLineWidth() ? std::max(title, controls) : title + layout_->spacing() + controls;
}

void VyraTitledToolbar::resizeEvent(QResizeEvent* event) {
    const auto direction = width() >= oneLineWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (direction != layout_->direction()) {
        layout_->setDirection(direction);
        // The layout placed the two for the old direction before this event came here.
        layout_->activate();
    }
    QWidget::resizeEvent(event);
}

}  // namespace vyra
