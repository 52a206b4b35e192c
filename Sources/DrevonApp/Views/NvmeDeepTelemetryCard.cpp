/*
 * Builds a card with a title line, a read-and-busy figure and a wrapping row of pills and chips.
 * The constructor lays out the fixed parts once; present() then fills in the texts and rebuilds
 * the row from the values it is given. Wording, colours and the choice of pills come from the
 * presentation functions, so this code deals with widgets and layout alone.
 */
#include "DrevonApp/Views/NvmeDeepTelemetryCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/Views/FlagPill.hpp"
#include "DrevonApp/Views/NvmeDeepTelemetryPresentation.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "VyraKit/Design/VyraFlowLayout.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// The chip is created without a parent; the layout it is added to gives it one, and with that an
// owner.
QWidget* sensorChip(const SensorChip& sensor) {
    auto* chip = new SmartPlate(std::nullopt);
    chip->setColors(vyra::toQColor(vyra::VyraColor::white(0.08)), Qt::transparent, 0);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 8, 4);
    auto* text = telemetryLabel(studioFont(StudioTextStyle::caption2, QFont::Bold), vyra::toQColor(sensor.color));
    text->setText(QString::fromStdString(sensor.text));
    row->addWidget(text);
    // Fixed in both directions, so the chip keeps the size of its text instead of stretching in
    // the row.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

}  // namespace

NvmeDeepTelemetryCard::NvmeDeepTelemetryCard(QWidget* parent) : SmartGlassCard(14, new QWidget, parent) {
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    title_ = new TelemetryCardTitle("memorychip");
    header->addWidget(title_, 1);
    readAndBusy_ =
        telemetryLabel(studioFont(StudioTextStyle::caption), vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    header->addWidget(readAndBusy_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    flags_ = new QWidget;
    // Installed on flags_ itself, because present() reaches the row through flags_->layout().
    auto* flow = new vyra::VyraFlowLayout(8, 8, flags_);
    flow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(flags_);
}

void NvmeDeepTelemetryCard::present(const NVMeExtendedTelemetry& nvme, vyra::VyraLanguage language) {
    title_->setText(nvmeCardTitle(language));
    readAndBusy_->setText(QString::fromStdString(nvmeReadAndBusyText(nvme, language)));
    // The old pills and chips go first; otherwise each call would add another set behind them.
    clearLayout(flags_->layout());
    // Warning pills come before the sensor chips, and the row shows them in the order they are
    // added here.
    for (const auto& pill : criticalWarningPills(nvme.criticalWarning, language)) {
        flags_->layout()->addWidget(new FlagPill(pill.label, pill.isRaised));
    }
    for (const auto& sensor : sensorChips(nvme)) flags_->layout()->addWidget(sensorChip(sensor));
}

}  // namespace drevon::app
