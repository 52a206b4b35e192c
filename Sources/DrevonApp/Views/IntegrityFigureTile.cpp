/*
 * Shows one titled figure on a faint plate, with sizes and fonts taken from the look given at
 * construction. The title keeps its secondary colour, while update replaces both texts and retints
 * the value, so a tile can be reused for new results.
 */
#include "DrevonApp/Views/IntegrityFigureTile.hpp"

#include <QVBoxLayout>

#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

IntegrityFigureTile::IntegrityFigureTile(const IntegrityFigureTileLook& look, QWidget* parent)
    : SmartPlate(look.cornerRadius, parent),
      title_(new SmartLineLabel(look.titleFont, vyra::toQColor(vyra::VyraGlassTokens::textSecondary()))),
      value_(new SmartLineLabel(look.valueFont, Qt::white)) {
    setColors(QColor::fromRgbF(1, 1, 1, 0.045), Qt::transparent, 0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(look.padding, look.padding, look.padding, look.padding);
    column->setSpacing(look.spacing);
    column->addWidget(title_);
    column->addWidget(value_);
    // The tile grows sideways to fill its cell but keeps the height its two lines and padding
    // need.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IntegrityFigureTile::update(const QString& title, const QString& value, const vyra::VyraColor& tint) {
    title_->setText(title);
    value_->setText(value);
    // The value is white from construction until this first sets a tint.
    value_->setColor(studioColor(tint));
}

QString IntegrityFigureTile::title() const { return title_->text(); }

QString IntegrityFigureTile::value() const { return value_->text(); }

}  // namespace drevon::app
