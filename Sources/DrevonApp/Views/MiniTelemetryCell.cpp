#include "DrevonApp/Views/MiniTelemetryCell.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

constexpr int narrowestTileWidth = 145;
constexpr int horizontalPadding = 10;

}  // namespace

MiniTelemetryCell::MiniTelemetryCell(const TelemetryCell& cell, QWidget* parent) : SmartPlate(8, parent), cell_(cell) {
    setColors(vyra::toQColor(vyra::VyraColor::white(0.04)), Qt::transparent, 0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(horizontalPadding, 7, horizontalPadding, 7);
    column->setSpacing(2);
    auto* label =
        telemetryLabel(vyra::vyraSystemFont(10, QFont::Normal), vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    label->setText(QString::fromStdString(cell.label));
    // The grid decides the width; a label never widens its column.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(label);
    // A figure fits one line; a sentence in its place ("bu sürücü tarafından bildirilmiyor") takes a second.
    auto* value = new vyra::VyraElidedLabel(QString::fromStdString(cell.value),
                                            {.font = studioFont(StudioTextStyle::caption, QFont::Bold),
                                             .color = vyra::toQColor(cell.tint),
                                             .elide = Qt::ElideRight,
                                             .maximumLines = 2,
                                             .minimumScale = 0.8});
    // The grids size tiles by their hints, which know no width: a value that takes two lines in the narrowest
    // column of the grids holding tiles keeps the room for both.
    value->setMinimumHeight(value->heightForWidth(narrowestTileWidth - horizontalPadding * 2));
    column->addWidget(value);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace drevon::app
