/*
 * Builds the fault-isolation card once and refills it for each report. The constructor lays out
 * the header, an empty pillar grid, the next-step line and the safety rule; present() then sets
 * their texts and colours, rebuilds the tiles and shows or hides the safety rule. The wording and
 * symbols mostly come from the presentation functions, so this code holds layout and state. The
 * rescue button acts on the drive and the Pelorin answer that present() stored, which ties a click
 * to what the card last displayed.
 */
#include "DrevonApp/Views/FaultIsolationCard.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/FaultIsolationPresentation.hpp"
#include "DrevonApp/Views/RescueActionPresentation.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

constexpr double titleSymbolSide = 20;

// Builds one tile from a verdict, with no link back to the report: a changed verdict needs a new
// tile, which is why present() replaces them all.
QWidget* pillarTile(const FaultPillarVerdict& pillar, bool isPrimary, vyra::VyraLanguage language) {
    // A pillar nothing was read for is drawn neutral: its colour would be a verdict nobody reached.
    const auto severity =
        pillar.hadEvidence ? SmartVisualStyle::color(pillar.severity) : vyra::VyraGlassTokens::textSecondary();
    auto* tile = new SmartPlate(10);
    // The primary cause is filled and outlined in its own severity colour; the other tiles keep a
    // faint white plate, so their severity shows only in the symbol and the score.
    tile->setColors(isPrimary ? studioColor(severity, 0.13) : vyra::toQColor(vyra::VyraColor::white(0.04)),
                    isPrimary ? studioColor(severity, 0.55) : vyra::toQColor(vyra::VyraColor::white(0.06)), 1);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    const auto caption = studioFont(StudioTextStyle::caption, QFont::Bold);
    // Sized to the caption's line height and aligned to the top, so the symbol stays beside the
    // first line when the title wraps.
    row->addWidget(new SmartSymbolView(std::string(faultDomainSymbol(pillar.domain)), QFontMetricsF(caption).height(),
                                       studioColor(severity)),
                   0, Qt::AlignTop);
    // Four tiles share the narrowest tab, so a long title takes a second line rather than being cut.
    auto* title = telemetryLabel(caption, Qt::white, true);
    title->setText(QString::fromStdString(recordText(pillar.titleEN, pillar.titleTR, language)));
    row->addWidget(title, 1);
    // Shares the severity colour, so the dash shown for a pillar without evidence is neutral as
    // well.
    auto* score = telemetryLabel(studioFont(StudioTextStyle::caption, QFont::Bold), studioColor(severity));
    score->setText(QString::fromStdString(pillarScoreText(pillar)));
    row->addWidget(score, 0, Qt::AlignTop);
    column->addLayout(row);
    // The whole summary, on as many lines as the tile's width needs: Turkish summaries run past three lines in
    // the two columns of the narrowest tab, and a cut one hides what the pillar found.
    auto* summary = telemetryLabel(vyra::vyraSystemFont(11, QFont::Normal), QColor::fromRgbF(1, 1, 1, 0.82), true);
    summary->setText(QString::fromStdString(recordText(pillar.summaryEN, pillar.summaryTR, language)));
    column->addWidget(summary);
    // Takes up the spare height when a tile is made taller than its text needs, keeping the title
    // row and the summary together at the top.
    column->addStretch(1);
    return tile;
}

}  // namespace

// Leaves the labels without text: the card has nothing to say until present() is called.
FaultIsolationCard::FaultIsolationCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(15, new QWidget, parent), viewModel_(viewModel) {
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(11);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    headerSymbol_ = new SmartSymbolView("checkmark.shield.fill", titleSymbolSide, Qt::white);
    header->addWidget(headerSymbol_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = telemetryLabel(studioFont(StudioTextStyle::caption, QFont::Bold),
                            vyra::toQColor(vyra::VyraGlassTokens::textSecondary()), true);
    headline_ = telemetryLabel(studioFont(StudioTextStyle::subheadline, QFont::Bold), Qt::white, true);
    titles->addWidget(title_);
    titles->addWidget(headline_);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    column->addLayout(header);

    auto* pillarGrid = new QWidget;
    // Kept as a member because present() clears this layout and adds new tiles to it; the grid
    // widget around it stays for the card's whole life.
    pillars_ =
        new vyra::VyraAdaptiveGridLayout(165, 8, 8, vyra::VyraAdaptiveGridLayout::Columns::atLeastMinimum, pillarGrid);
    pillars_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pillarGrid);

    auto* nextStepRow = new QHBoxLayout;
    nextStepRow->setSpacing(8);
    const auto caption = studioFont(StudioTextStyle::caption, QFont::Medium);
    // The arrow follows the caption's height and sits at the top, next to the first line of a next
    // step that wraps.
    nextStepArrow_ = new SmartSymbolView("arrow.turn.down.right", QFontMetricsF(caption).height(), Qt::white);
    nextStepRow->addWidget(nextStepArrow_, 0, Qt::AlignTop);
    nextStep_ = telemetryLabel(caption, QColor::fromRgbF(1, 1, 1, 0.92), true);
    nextStepRow->addWidget(nextStep_, 1);
    column->addLayout(nextStepRow);

    safetyRule_ = makeSafetyRule();
    column->addWidget(safetyRule_);
}

// Builds the warning block and sets safetyTitle_, safetyDetail_ and safetyRescue_, which present()
// writes to even when the block is hidden. It must therefore run in the constructor whether or not
// a warning is ever needed.
QWidget* FaultIsolationCard::makeSafetyRule() {
    const auto alert = StudioColors::alertRed();
    auto* block = new SmartPlate(10);
    block->setColors(studioColor(alert, 0.14), studioColor(alert, 0.45), 1);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(11, 11, 11, 11);
    row->setSpacing(10);
    row->addWidget(new SmartSymbolView("exclamationmark.octagon.fill", titleSymbolSide, studioColor(alert)), 0,
                   Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    safetyTitle_ = telemetryLabel(studioFont(StudioTextStyle::caption, QFont::Bold), Qt::white, true);
    safetyDetail_ = telemetryLabel(studioFont(StudioTextStyle::caption2), QColor::fromRgbF(1, 1, 1, 0.86), true);
    texts->addWidget(safetyTitle_);
    texts->addWidget(safetyDetail_);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    safetyRescue_ = new vyra::VyraButton("Pelorin", vyra::VyraPrimaryButtonStyle{});
    safetyRescue_->setSymbol("lifepreserver.fill");
    safetyRescue_->setLabelFont(studioFont(StudioTextStyle::caption, QFont::Bold));
    // Connected once. The handler reads driveID_ and pelorinTakesLinks_ at the moment of the
    // click, so it follows the latest present() without being connected again.
    connect(safetyRescue_, &QAbstractButton::clicked, this, [this] {
        if (pelorinTakesLinks_) {
            viewModel_.openInPelorin(driveID_);
        } else {
            viewModel_.copyDriveRescueCommand(driveID_);
        }
    });
    row->addWidget(safetyRescue_, 0, Qt::AlignVCenter);
    return block;
}

// Can be called again and again: the labels and symbols are overwritten in place, and only the
// pillar tiles are created anew.
void FaultIsolationCard::present(const DriveFaultIsolationReport& report, const std::string& driveID,
                                 vyra::VyraLanguage language) {
    // Copied, because the rescue button needs the identifier long after this call has returned.
    driveID_ = driveID;
    // One tint for the header symbol and the next-step arrow, so both carry the severity of the
    // primary cause.
    const auto tint = studioColor(faultIsolationTint(report));
    headerSymbol_->setSymbol(std::string(faultIsolationHeaderSymbol(report)), tint);
    title_->setText(QString::fromStdString(faultIsolationTitle(language)));
    headline_->setText(QString::fromStdString(recordText(report.headlineEN, report.headlineTR, language)));
    // Without this, the tiles of the previous report would stay in the grid in front of the new
    // ones.
    clearLayout(pillars_);
    for (const auto& pillar : report.pillars) {
        pillars_->addWidget(pillarTile(pillar, isPrimaryCausePillar(report, pillar), language));
    }
    nextStepArrow_->setSymbol("arrow.turn.down.right", tint);
    nextStep_->setText(QString::fromStdString(faultNextStepText(report, language)));
    // Hides or shows the whole block, rescue button included, so the hand-off is offered only
    // together with the warning.
    safetyRule_->setVisible(report.warnAgainstFsckBeforeClone);
    const auto safety = faultSafetyRuleTexts(RescueToolsFound::withPelorinAnswer(viewModel_.pelorinTakesLinks()),
                                             report.driveID, language);
    safetyTitle_->setText(QString::fromStdString(safety.title));
    safetyDetail_->setText(QString::fromStdString(safety.detail));
    if (report.warnAgainstFsckBeforeClone) {
        // The answer is stored along with the label made from it, so a click does what the button
        // says even if the view model's answer has changed since. Without a warning the old value
        // stays, which has no effect while the button is hidden.
        pelorinTakesLinks_ = viewModel_.pelorinTakesLinks();
        const auto rescue = compactRescueAction(pelorinTakesLinks_, language);
        safetyRescue_->setText(QString::fromStdString(rescue.label));
        safetyRescue_->setToolTip(QString::fromStdString(rescue.toolTip));
    }
}

}  // namespace drevon::app
