/*
 * Adapts a wrapping geometry calculation to Qt's layout system. Each query collects the items that
 * are not empty, turns their size hints into plain sizes and hands them to `geometry_`, which
 * measures them for the size queries and places them in setGeometry. Since nothing is cached here,
 * changing a gap only needs an invalidate. Measured sizes are rounded up so that a fraction of a
 * pixel is not cut off, while placed frames are rounded to the nearest pixel.
 */
#include "VyraKit/Design/VyraFlowLayout.hpp"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vyra {

VyraFlowLayout::VyraFlowLayout(double spacing, double lineSpacing, QWidget* parent)
    : VyraItemListLayout(parent), geometry_{spacing, lineSpacing} {
    setContentsMargins(0, 0, 0, 0);
}

void VyraFlowLayout::setItemSpacing(double spacing) {
    geometry_.spacing = spacing;
    invalidate();
}

void VyraFlowLayout::setLineSpacing(double lineSpacing) {
    geometry_.lineSpacing = lineSpacing;
    invalidate();
}

// Empty, so the layout does not ask for room beyond its size hint.
Qt::Orientations VyraFlowLayout::expandingDirections() const { return {}; }

int VyraFlowLayout::heightForWidth(int width) const {
    const auto margins = contentsMargins();
    // Margins wider than the given width would leave a negative inner width, so it stops at 0.
    const double inner = std::max(0, width - margins.left() - margins.right());
    const auto measured = geometry_.measure(sizesOf(shownItems()), inner);
    return static_cast<int>(std::ceil(measured.height)) + margins.top() + margins.bottom();
}

// One row of everything: the width the layout would like.
QSize VyraFlowLayout::sizeHint() const { return withMargins(geometry_.measure(sizesOf(shownItems()), std::nullopt)); }

// The widest single item, the narrowest width at which nothing overhangs.
QSize VyraFlowLayout::minimumSize() const {
    // Width and height are taken separately and may come from different items: 40 by 20 and 30 by
    // 50 give 40 by 50.
    VyraFlowSize widest;
    for (const auto& size : sizesOf(shownItems())) {
        widest.width = std::max(widest.width, size.width);
        widest.height = std::max(widest.height, size.height);
    }
    return withMargins(widest);
}

void VyraFlowLayout::setGeometry(const QRect& rect) {
    // Must come first: contentsRect is worked out from the rectangle stored by this call.
    QLayout::setGeometry(rect);
    const QRect inner = contentsRect();
    const auto shown = shownItems();
    const auto frames = geometry_.place(sizesOf(shown), {static_cast<double>(inner.x()), static_cast<double>(inner.y()),
                                                      static_cast<double>(inner.width()),
                                                      static_cast<double>(inner.height())});
    // Frames are matched to items by index, so both lists must come from the same `shown`. Halves
    // round away from zero: an x of 48.5 lands on 49.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto& frame = frames[i];
        shown[i]->setGeometry(QRect(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
                                     static_cast<int>(std::lround(frame.width)),
                                     static_cast<int>(std::lround(frame.height))));
    }
}

// Hidden widgets take no room and no gap.
std::vector<QLayoutItem*> VyraFlowLayout::shownItems() const {
    std::vector<QLayoutItem*> shown;
    std::copy_if(items().begin(), items().end(), std::back_inserter(shown), [](auto* item) { return !item->isEmpty(); });
    return shown;
}

// Gives one size per item in the same order, which the pairing in setGeometry relies on.
std::vector<VyraFlowSize> VyraFlowLayout::sizesOf(const std::vector<QLayoutItem*>& items) {
    std::vector<VyraFlowSize> sizes;
    sizes.reserve(items.size());
    for (const auto* item : items) {
        const QSize hint = item->sizeHint();
        sizes.push_back({static_cast<double>(hint.width()), static_cast<double>(hint.height())});
    }
    return sizes;
}

// Rounds up before adding the margins: a width of 100.2 with margins of 5 on each side gives 111.
QSize VyraFlowLayout::withMargins(const VyraFlowSize& size) const {
    const auto margins = contentsMargins();
    return {static_cast<int>(std::ceil(size.width)) + margins.left() + margins.right(),
            static_cast<int>(std::ceil(size.height)) + margins.top() + margins.bottom()};
}

}  // namespace vyra
