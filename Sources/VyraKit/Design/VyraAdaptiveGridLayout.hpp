#pragma once
// A grid of as many equal columns as fit at a minimum width (at least one), each widget stretched to its column's
// width, rows as tall as their tallest widget. The columns are recomputed whenever the width changes, so the
// layout's height follows its width. Widgets that must never be cut short widen the minimum to the widest one's
// size hint.

#include <vector>

#include "VyraKit/Design/VyraItemListLayout.hpp"

namespace vyra {

// How many columns at least `minimumColumnWidth` wide, `spacing` apart, fit into `width`; at least one.
int vyraAdaptiveColumnCount(double width, double minimumColumnWidth, double spacing);

class VyraAdaptiveGridLayout : public VyraItemListLayout {
public:
    enum class Columns { atLeastMinimum, atLeastWidestItem };

    VyraAdaptiveGridLayout(double minimumColumnWidth, double columnSpacing, double rowSpacing, Columns columns,
                           QWidget* parent = nullptr);

    Qt::Orientations expandingDirections() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    double columnMinimum() const;
    // Lays the items out in `rect` when `place` is set; gives the height they need at its width either way.
    int arrange(const QRect& rect, bool place) const;

    double minimumColumnWidth_;
    double columnSpacing_;
    double rowSpacing_;
    Columns columns_;
};

}  // namespace vyra
