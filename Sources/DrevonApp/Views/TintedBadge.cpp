#include "DrevonApp/Views/TintedBadge.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>

#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"

namespace drevon::app {

TintedBadge::TintedBadge(const QString& text, const TintedBadgeLook& look, QWidget* parent) : SmartPlate(std::nullopt, parent) {
    setColors(studioColor(look.tint, look.fillOpacity), Qt::transparent, 0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(look.horizontalPadding, look.verticalPadding, look.horizontalPadding, look.verticalPadding);
    row->setSpacing(4);
    if (!look.symbol.empty()) {
        row->addWidget(new SmartSymbolView(look.symbol, QFontMetricsF(look.font).ascent(), studioColor(look.tint)), 0,
                       Qt::AlignVCenter);
    }
    auto* label = new SmartLineLabel(look.font, studioColor(look.tint));
    label->setText(text);
    row->addWidget(label, 0, Qt::AlignVCenter);
    // A long outside text (a user's label) is shortened rather than widening its row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

}  // namespace drevon::app
