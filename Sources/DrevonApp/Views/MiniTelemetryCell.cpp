#include "DrevonApp/Views/MiniTelemetryCell.hpp"

#include <QVBoxLayout>

#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

MiniTelemetryCell::MiniTelemetryCell(const TelemetryCell& cell, QWidget* parent) : SmartPlate(8, parent), cell_(cell) {
    setColors(vyra::toQColor(vyra::VyraColor::white(0.04)), Qt::transparent, 0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 7, 10, 7);
    column->setSpacing(2);
    column->addWidget(new vyra::VyraElidedLabel(
        QString::fromStdString(cell.label),
        {.font = vyra::vyraSystemFont(10, QFont::Normal),
         .color = vyra::toQColor(vyra::VyraGlassTokens::textSecondary()),
         .elide = Qt::ElideRight,
         .maximumLines = 1,
         .minimumScale = 1}));
    column->addWidget(new vyra::VyraElidedLabel(QString::fromStdString(cell.value),
                                                {.font = studioFont(StudioTextStyle::caption, QFont::Bold),
                                                 .color = vyra::toQColor(cell.tint),
                                                 .elide = Qt::ElideRight,
                                                 .maximumLines = 1,
                                                 .minimumScale = 0.8}));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace drevon::app
