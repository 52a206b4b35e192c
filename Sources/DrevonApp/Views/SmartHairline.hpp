#pragma once
// The studio's dividers: a one-point line in the glass's subtle border colour, across or down its layout.

#include <Qt>

class QWidget;

namespace drevon::app {

QWidget* smartHairline(Qt::Orientation orientation = Qt::Horizontal);

}  // namespace drevon::app
