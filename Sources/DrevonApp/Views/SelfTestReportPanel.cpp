/*
 * Shows one self-test report as a stack of rows: a header, then the stages in the report's order.
 * update fills the panel: it compares the input with what is shown, clears the old rows, recolours
 * the plate and adds the new ones. Words, symbols and colours come from SelfTestCardPresentation,
 * while this code handles layout and fonts. The header has to remain exactly one layout item,
 * because stageLineCount subtracts it.
 */
#include "DrevonApp/Views/SelfTestReportPanel.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/Views/SelfTestCardPresentation.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {

namespace presentation = SelfTestCardPresentation;

// Icons take their size from the caption font's line height, so they grow with the text beside
// them.
double captionSymbolSide() { return QFontMetricsF(studioFont(StudioTextStyle::caption)).height(); }

QWidget* headerLine(const SmartSelfTestReport& report, const QString& text) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    // Slightly larger than a stage's icon: a caption height of 15 gives 18 here.
    row->addWidget(new SmartSymbolView(presentation::headerSymbol(report), captionSymbolSide() * 1.2,
                                       studioColor(presentation::reportColor(report))),
                   0, Qt::AlignVCenter);
    auto* summary = vyra::vyraTextLabel(text, studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(1));
    summary->setWordWrap(true);
    // The summary takes all spare width and wraps, which keeps the elapsed time at the right edge
    // in its natural width.
    row->addWidget(summary, 1);
    row->addWidget(vyra::vyraTextLabel(qtText(presentation::elapsedText(report.elapsedSeconds)),
                                       studioMonospacedFont(StudioTextStyle::caption2),
                                       vyra::VyraGlassTokens::textSecondary()),
                   0, Qt::AlignVCenter);
    return line;
}

QWidget* stageLine(const SmartSelfTestStageResult& stage, vyra::VyraLanguage language) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SmartSymbolView(presentation::stageSymbol(stage), captionSymbolSide(),
                                       studioColor(presentation::stageColor(stage))),
                   0, Qt::AlignVCenter);
    row->addWidget(vyra::vyraTextLabel(qtText(presentation::stageName(stage, language)),
                                       studioFont(StudioTextStyle::caption, QFont::DemiBold), vyra::VyraColor::white(1)),
                   0, Qt::AlignVCenter);
    // A long detail gets at most two lines and is then cut at its end, so one stage cannot stretch
    // the panel.
    auto* detail = new vyra::VyraElidedLabel(
        qtText(presentation::stageDetail(stage, language)),
        {.font = studioFont(StudioTextStyle::caption2),
         .color = vyra::toQColor(vyra::VyraGlassTokens::textSecondary()),
         .elide = Qt::ElideRight,
         .maximumLines = 2,
         .minimumScale = 1});
    row->addWidget(detail, 1);
    return line;
}

}  // namespace

SelfTestReportPanel::SelfTestReportPanel(QWidget* parent) : SmartPlate(10, parent), lines_(new QVBoxLayout(this)) {
    lines_->setContentsMargins(12, 12, 12, 12);
    lines_->setSpacing(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SelfTestReportPanel::update(const SmartSelfTestReport& report, vyra::VyraLanguage language) {
    // Both optionals start empty and an empty one equals no value, so the first call always builds
    // the rows.
    if (shown_ == report && shownLanguage_ == language) return;
    shown_ = report;
    shownLanguage_ = language;
    // takeAt removes only the layout item and hands it to the caller; the widget still belongs to
    // the panel. Both are therefore deleted, the widget first because it is reached through the
    // item. The loop ends when takeAt returns null on the empty layout.
    while (auto* item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto color = presentation::reportColor(report);
    setColors(studioColor(color, 0.1), studioColor(color, 0.32), 1);
    headerText_ = qtText(presentation::headerText(report, language));
    lines_->addWidget(headerLine(report, headerText_));
    for (const auto& stage : report.stages) lines_->addWidget(stageLine(stage, language));
}

QString SelfTestReportPanel::headerText() const { return headerText_; }

// Counts layout items without the header: five stages make six items and give 5. Meaningful only
// after the first update, since an empty layout gives -1.
int SelfTestReportPanel::stageLineCount() const { return lines_->count() - 1; }

}  // namespace drevon::app
