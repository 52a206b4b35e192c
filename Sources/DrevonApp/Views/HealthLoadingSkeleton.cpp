/*
 * Builds a fixed set of shapes once, in the constructor, with nothing to update afterwards. The
 * two outline helpers return cards without a parent; the constructor passes them to its layouts,
 * which place them under this widget and so tie their lifetime to it.
 */
#include "DrevonApp/Views/HealthLoadingSkeleton.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/SmartShimmerBar.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"

namespace drevon::app {

namespace {

constexpr int ringSide = 84;
constexpr int tileCount = 4;

QWidget* heroOutline() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* ring = new SmartPlate(std::nullopt);
    ring->setColors(QColor(255, 255, 255, 20), Qt::transparent, 0);
    ring->setFixedSize(ringSide, ringSide);
    row->addWidget(ring, 0, Qt::AlignVCenter);
    auto* bars = new QVBoxLayout;
    bars->setSpacing(8);
    bars->addWidget(new SmartShimmerBar(18, 6));
    bars->addWidget(new SmartShimmerBar(12, 6));
    bars->addWidget(new SmartShimmerBar(12, 6));
    // The stretch of 1 gives the bars all the width that the fixed-size ring leaves.
    row->addLayout(bars, 1);
    return new SmartGlassCard(16, content);
}

QWidget* tileOutline() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SmartShimmerBar(10, 6));
    column->addWidget(new SmartShimmerBar(20, 6));
    return new SmartGlassCard(16, content);
}

}  // namespace

HealthLoadingSkeleton::HealthLoadingSkeleton(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(heroOutline());
    auto* tiles = new vyra::VyraAdaptiveGridLayout(170, 10, 10, vyra::VyraAdaptiveGridLayout::Columns::atLeastMinimum);
    // The tiles join the grid while it has no parent widget yet. Adding the grid to the column
    // below is what makes them children of this widget.
    for (int index = 0; index < tileCount; ++index) tiles->addWidget(tileOutline());
    column->addLayout(tiles);
}

}  // namespace drevon::app
