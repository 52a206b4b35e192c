/*
 * Lays out the watchdog row once and refills it on each call of present(). The constructor makes
 * the widgets with neutral colours and no counter values; present() has baselineWatchdogLook()
 * work out the symbol, texts and colours and copies them into the widgets. The card keeps neither
 * the delta nor the language, so a change of either shows only after another present(). The reset
 * button goes straight to the view model and changes nothing on the card itself.
 */
#include "DrevonApp/Views/BaselineWatchdogCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/BaselineWatchdogPresentation.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioDates.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// Text and colour are set together, since a reused label would otherwise keep the colour of its
// previous value.
void showCounter(QLabel* label, const WatchdogCounterText& counter) {
    label->setText(QString::fromStdString(counter.text));
    setLabelColor(label, vyra::toQColor(counter.color));
}

}  // namespace

BaselineWatchdogCard::BaselineWatchdogCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(13, new QWidget, parent) {
    auto* row = new QHBoxLayout(content());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    symbol_ = new SmartSymbolView("checkmark.shield.fill", 20, Qt::white);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    // Made without a parent: row->addLayout() below takes it over, and its labels then become
    // children of the widget that holds the row.
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    title_ = telemetryLabel(studioFont(StudioTextStyle::caption, QFont::Bold), Qt::white, true);
    since_ =
        telemetryLabel(studioFont(StudioTextStyle::caption2), vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    // The stretch of 1 gives the title the spare width and keeps the date at the right end.
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(since_, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);
    auto* counters = new QHBoxLayout;
    counters->setSpacing(12);
    const auto counterFont = studioFont(StudioTextStyle::caption2, QFont::Bold);
    health_ = telemetryLabel(counterFont, Qt::white);
    newBad_ = telemetryLabel(counterFont, Qt::white);
    kernelErrors_ = telemetryLabel(counterFont, Qt::white);
    written_ = telemetryLabel(counterFont, vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    for (auto* label : {health_, newBad_, kernelErrors_, written_}) counters->addWidget(label);
    // Takes up the space left over, so the counters stay together on the left when written_ is
    // hidden.
    counters->addStretch(1);
    column->addLayout(counters);
    row->addLayout(column, 1);
    row->addSpacing(8);

    reset_ = new vyra::VyraButton("", vyra::VyraGlassButtonStyle{.isActive = false});
    reset_->setSymbol("scope");
    reset_->setLabelFont(studioFont(StudioTextStyle::caption2, QFont::Bold));
    // The lambda holds a reference, so the view model must outlive the card; with this as context,
    // the connection ends when the card is destroyed.
    connect(reset_, &QAbstractButton::clicked, this, [&viewModel] { viewModel.resetBaselineForSelectedDrive(); });
    row->addWidget(reset_, 0, Qt::AlignVCenter);
}

void BaselineWatchdogCard::present(const DriveBaselineDelta& delta, WatchdogCountersRead read,
                                   vyra::VyraLanguage language) {
    const auto look = baselineWatchdogLook(delta, read, language);
    symbol_->setSymbol(look.symbol, vyra::toQColor(look.tint));
    title_->setText(QString::fromStdString(look.title));
    since_->setText(QString::fromStdString(
        baselineSinceText(studioShortDateTime(delta.baselineCapturedAt, language), language)));
    showCounter(health_, look.health);
    showCounter(newBad_, look.newBadSectors);
    showCounter(kernelErrors_, look.newKernelErrors);
    // Below the shown amount the label is both hidden and emptied, so no older figure stays in it.
    written_->setVisible(look.writtenText.has_value());
    written_->setText(QString::fromStdString(look.writtenText.value_or("")));
    reset_->setText(QString::fromStdString(resetBaselineButtonText(language)));
    reset_->setToolTip(QString::fromStdString(resetBaselineHelpText(language)));
}

}  // namespace drevon::app
