/*
 * Measuring and placing share one routine, so the height reported for a width is the one the rows
 * take when they are placed at that width. arrange derives a column count from the width and the
 * current column minimum, then walks the items in row-sized slices; heightForWidth runs it without
 * touching the items, setGeometry runs it to move them. No result is kept between calls here, so
 * each pass asks the items for their sizes again.
 */
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vyra {

int vyraAdaptiveColumnCount(double width, double minimumColumnWidth, double spacing) {
    // The negated comparison also catches NaN, and it keeps a zero or negative minimum out of the
    // division below.
    if (!(minimumColumnWidth > 0)) return 1;
    // n columns take n minimums and n - 1 spacings; adding one spacing to both sides turns this
    // into a division. Width 320, minimum 100 and spacing 10 give 330 / 110 = 3.
    const double fitting = std::floor((width + spacing) / (minimumColumnWidth + spacing));
    // The cap comes before the cast, so a huge or infinite quotient still fits an int; NaN fails
    // the comparison and gives 1.
    return fitting >= 1 ? static_cast<int>(std::min(fitting, 1000.0)) : 1;
}

VyraAdaptiveGridLayout::VyraAdaptiveGridLayout(double minimumColumnWidth, double columnSpacing, double rowSpacing,
                                               Columns columns, QWidget* parent)
    : VyraItemListLayout(parent),
      minimumColumnWidth_(minimumColumnWidth),
      columnSpacing_(columnSpacing),
      rowSpacing_(rowSpacing),
      columns_(columns) {
    setContentsMargins(0, 0, 0, 0);
}

Qt::Orientations VyraAdaptiveGridLayout::expandingDirections() const { return Qt::Horizontal; }

int VyraAdaptiveGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

double VyraAdaptiveGridLayout::columnMinimum() const {
    double minimum = minimumColumnWidth_;
    if (columns_ == Columns::atLeastWidestItem) {
        for (const auto* item : items()) minimum = std::max(minimum, static_cast<double>(item->sizeHint().width()));
    }
    return minimum;
}

// All columns side by side at their minimum width.
QSize VyraAdaptiveGridLayout::sizeHint() const {
    const int columns = std::max(1, count());
    const double width = columns * columnMinimum() + (columns - 1) * columnSpacing_;
    // Rounding down could cost a column: three columns of 100.5 without spacing need 301.5, and at
    // 301 only two would fit.
    const int fullWidth = static_cast<int>(std::ceil(width));
    return {fullWidth, heightForWidth(fullWidth)};
}

// The widest and tallest single item: the height that matters is the one for the width given.
QSize VyraAdaptiveGridLayout::minimumSize() const {
    QSize largest;
    for (const auto* item : items()) largest = largest.expandedTo(item->minimumSize());
    return largest;
}

void VyraAdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int VyraAdaptiveGridLayout::arrange(const QRect& rect, bool place) const {
    const int columns = vyraAdaptiveColumnCount(rect.width(), columnMinimum(), columnSpacing_);
    // The columns share all the width left after the gaps: 350 wide with minimum 100 and spacing
    // 10 gives three columns of (350 - 20) / 3 = 110. The clamp matters when the rectangle's width
    // is negative.
    const double columnWidth = std::max(0.0, (rect.width() - (columns - 1) * columnSpacing_) / columns);
    const int itemWidth = static_cast<int>(std::floor(columnWidth));
    double y = rect.y();
    for (std::size_t first = 0; first < items().size(); first += static_cast<std::size_t>(columns)) {
        const std::size_t end = std::min(items().size(), first + static_cast<std::size_t>(columns));
        int rowHeight = 0;
        for (std::size_t i = first; i < end; ++i) {
            const auto* item = items()[i];
            rowHeight = std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(itemWidth)
                                                                       : item->sizeHint().height());
        }
        if (place) {
            for (std::size_t i = first; i < end; ++i) {
                // Positions come from the unrounded column width, so rounding does not add up
                // along a row: three columns in 100 without spacing start at 0, 33 and 67, each
                // item 33 wide.
                const double x = rect.x() + static_cast<double>(i - first) * (columnWidth + columnSpacing_);
                items()[i]->setGeometry(QRect(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                                             itemWidth, rowHeight));
            }
        }
        y += rowHeight + rowSpacing_;
    }
    // The loop adds a spacing after the last row too, which comes off here: rows of 20 and 30 with
    // spacing 8 end at 66 and need 58.
    return items().empty() ? 0 : static_cast<int>(std::ceil(y - rowSpacing_ - rect.y()));
}

}  // namespace vyra
