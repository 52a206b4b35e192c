/*
 * Builds a small plate from a dot and a label, coloured once from the alert state; a flag that
 * changes needs a new pill.
 */
#include "DrevonApp/Views/FlagPill.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "DrevonApp/Views/SmartDot.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"

namespace drevon::app {

FlagPill::FlagPill(const std::string& label, bool isAlert, QWidget* parent)
    : SmartPlate(std::nullopt, parent), isAlert_(isAlert) {
    // One tint serves the plate's fill and the dot, so the two cannot disagree.
    const auto tint = isAlert ? StudioColors::red() : SmartVisualStyle::accent();
    setColors(studioColor(tint, 0.14), Qt::transparent, 0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    row->addWidget(new SmartDot(6, studioColor(tint)), 0, Qt::AlignVCenter);
    // Only a raised flag colours its text; a clear one keeps near-white text beside the accent
    // dot.
    auto* text = telemetryLabel(studioFont(StudioTextStyle::caption2, QFont::DemiBold),
                                isAlert ? studioColor(tint) : QColor::fromRgbF(1, 1, 1, 0.9));
    text->setText(QString::fromStdString(label));
    row->addWidget(text, 0, Qt::AlignVCenter);
    // Fixed both ways, so a layout cannot stretch the pill beyond its content.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace drevon::app
