/*
 * Sets the colours and the 14-point corner of a SmartPlate and lays the content out inside it,
 * leaving all painting to the base class.
 */
#include "DrevonApp/Views/SmartGlassCard.hpp"

#include <QVBoxLayout>

#include <cmath>

#include "VyraKit/Design/VyraQtColor.hpp"

namespace drevon::app {

namespace {
constexpr double cornerRadius = 14;
}  // namespace

SmartGlassCard::SmartGlassCard(double padding, QWidget* content, QWidget* parent)
    : SmartPlate(cornerRadius, parent), content_(content) {
    setColors(vyra::toQColor(vyra::VyraColor::white(0.055)), vyra::toQColor(vyra::VyraColor::white(0.10)), 1);
    auto* layout = new QVBoxLayout(this);
    // Layout margins are whole pixels, so the padding is rounded: 12.5 gives 13.
    const int margin = static_cast<int>(std::lround(padding));
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content_);
}

}  // namespace drevon::app
