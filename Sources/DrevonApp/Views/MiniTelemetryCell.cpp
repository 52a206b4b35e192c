#include "DrevonApp/Views/MiniTelemetryCell.hpp"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

MiniTelemetryCell::MiniTelemetryCell(const TelemetryCell& cell, QWidget* parent) : SmartPlate(8, parent), cell_(cell) {
    setColors(vyra::toQColor(vyra::VyraColor::white(0.04)), Qt::transparent, 0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 7, 10, 7);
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
    column->addWidget(value);
    // Its height is the one its lines need at the width it is given, which its size hint cannot know: a fixed
    // height would be that hint's, one line of value.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void addMiniTelemetryCell(QLayout& grid, MiniTelemetryCell* tile) {
    grid.addWidget(tile);
    grid.setAlignment(tile, Qt::AlignVCenter);
}

}  // namespace drevon::app
