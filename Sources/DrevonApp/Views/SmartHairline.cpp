/*
 * Builds the divider from a square-cornered, borderless SmartPlate, fixing its thickness to 1 and
 * leaving its length to the layout; it is returned without a parent.
 */
#include "DrevonApp/Views/SmartHairline.hpp"

#include "DrevonApp/Views/SmartPlate.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace drevon::app {

QWidget* smartHairline(Qt::Orientation orientation) {
    auto* line = new SmartPlate(0.0);
    line->setColors(vyra::toQColor(vyra::VyraGlassTokens::borderSubtle()), Qt::transparent, 0);
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
    }
    return line;
}

}  // namespace drevon::app
