/*
 * Builds the card's widgets once and afterwards only pushes new values into them. The constructor
 * lays out each section from top to bottom and ends with a first refresh, which reads the view
 * model's summary and hands it to four steps: header, progress, inspector and statistics, with the
 * map fed in between. Clicks travel the other way: the map, the export buttons and the inspector
 * call the view model, and the card shows the outcome at the next refresh. Only the preparing box
 * and the block inspector are torn down and rebuilt, and each has a remembered key that prevents
 * needless rebuilding.
 */
#include "DrevonApp/Views/SurfaceHeatMapCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ActiveOperationStatusBox.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartProgressLine.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceBlockInspector.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "DrevonApp/Views/SurfaceComparisonStrip.hpp"
#include "DrevonApp/Views/SurfaceHeatMap.hpp"
#include "DrevonApp/Views/SurfaceResultPresentation.hpp"
#include "DrevonApp/Views/SurfaceTierWidgets.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// The margins are set to zero because a layout otherwise takes the style's default margins, which
// would indent nested columns. The result has no parent yet: the widget or layout it is added to
// takes ownership.
QVBoxLayout* column(int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A layout cannot be hidden, a widget can, so a group that must appear and vanish as one goes
// through here. The widget owns the layout and is itself adopted when it is added to a parent's
// layout.
QWidget* holding(QLayout* layout) {
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

std::string text(std::string_view en, std::string_view tr, vyra::VyraLanguage language) {
    return studioText(en, tr, language);
}

}  // namespace

// The order of the addWidget and addLayout calls is the order on screen. Widgets are created
// without a parent and become children of the card through its layouts, so none of them is deleted
// by hand.
SurfaceHeatMapCard::SurfaceHeatMapCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    const auto& secondary = vyra::VyraGlassTokens::textSecondary();
    auto* content = column(14);
    setLayout(content);
    content->addWidget(makeHeader());

    // This column stays empty except while a target is being prepared. Keeping it in the layout
    // reserves the place directly above the progress bar, so the box can come and go without any
    // index into the outer layout.
    preparing_ = column(0);
    content->addLayout(preparing_);
    progressBar_ = new SmartProgressLine(6);
    currentItem_ = new SmartLineLabel(vyra::vyraMonospacedFont(10, QFont::Normal), studioColor(secondary));
    // Eliding in the middle keeps both the beginning and the end of a long label readable.
    currentItem_->setElideMode(Qt::ElideMiddle);
    auto* progress = column(4);
    progress->addWidget(progressBar_);
    progress->addWidget(currentItem_);
    // The bar and the item line share one widget so that showProgress can swap both for the
    // preparing box with a single call.
    progress_ = holding(progress);
    content->addWidget(progress_);

    heatMap_ = new SurfaceHeatMap;
    // The click changes only the view model. The outline and the inspector follow when refresh
    // reads the selection back, so the view model remains the one place that holds it.
    heatMap_->onCellClicked = [this](std::int64_t index) { viewModel_.setSelectedSurfaceCellIndex(index); };
    content->addWidget(heatMap_);

    inspector_ = column(0);
    content->addLayout(inspector_);
    tip_ = surfaceLabel(studioFont(StudioTextStyle::caption2), secondary, true);
    content->addWidget(tip_);

    auto* grid = new vyra::VyraAdaptiveGridLayout(125, 8, 8, vyra::VyraAdaptiveGridLayout::Columns::atLeastMinimum);
    // An empty summary is enough here, since only the tier of each entry is used. Badge i is tied
    // to entry i for good, and showStatistics fills the badges by the same index, so
    // surfaceTierCounts must return at least as many entries as there are badges, in an unchanging
    // order.
    const auto counts = surfaceTierCounts(SurfaceScanSummary{});
    for (std::size_t i = 0; i < badges_.size(); ++i) {
        badges_[i] = new SurfaceTierBadge(counts[i].tier);
        grid->addWidget(badges_[i]);
    }
    content->addWidget(holding(grid));

    histogramTitle_ = surfaceLabel(studioFont(StudioTextStyle::caption2, QFont::Bold), secondary);
    histogram_ = new SurfaceLatencyHistogram;
    auto* histogram = column(5);
    histogram->addWidget(histogramTitle_);
    histogram->addWidget(histogram_);
    content->addLayout(histogram);

    comparison_ = new SurfaceComparisonStrip;
    content->addWidget(comparison_);
    // This has to come last: the show methods use the widget pointers without checking them, and
    // most of those have no value until the lines above have run.
    refresh();
}

// Besides returning the header, this sets the title, badge, label and button members that
// showHeader uses, so it must run before the first refresh. The left half holds the target and its
// status, the right half the figures and exports.
QWidget* SurfaceHeatMapCard::makeHeader() {
    const auto& secondary = vyra::VyraGlassTokens::textSecondary();
    title_ = new SmartLineLabel(vyra::vyraSystemFont(13, QFont::DemiBold), Qt::white);
    stateBadge_ = new SurfaceCapsuleBadge(7, 2);
    status_ = surfaceLabel(studioFont(StudioTextStyle::caption, QFont::DemiBold), SmartVisualStyle::accent(), true);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(title_);
    titleRow->addWidget(stateBadge_);
    titleRow->addStretch(1);
    auto* left = column(2);
    left->addLayout(titleRow);
    left->addWidget(status_);
    left->addStretch(1);

    // The figures on the right wrap where the card is narrow ("Done · data in 41 of 256 cells" of a deep scan of a
    // folder is wider than the right half of the smallest tab): only the buttons keep their width.
    progressFigures_ =
        surfaceLabel(studioMonospacedFont(StudioTextStyle::subheadline, QFont::Bold), vyra::VyraColor::white(1), true);
    progressFigures_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto buttonFont = studioFont(StudioTextStyle::caption2, QFont::Bold);
    csvButton_ = surfaceButton("square.and.arrow.up", vyra::VyraGlassButtonStyle{}, buttonFont);
    csvButton_->setText("CSV");
    mapfileButton_ = surfaceButton("map", vyra::VyraGlassButtonStyle{}, buttonFont);
    mapfileButton_->setText("ddrescue");
    // With the card as the connection's context, Qt drops the connection when the card is
    // destroyed, so the captured pointer is not used after that.
    connect(csvButton_, &QAbstractButton::clicked, this, [this] { viewModel_.exportSurfaceCSV(); });
    connect(mapfileButton_, &QAbstractButton::clicked, this, [this] { viewModel_.exportSurfaceDDRescueMapfile(); });
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(progressFigures_, 1);
    actions->addWidget(csvButton_);
    actions->addWidget(mapfileButton_);

    figures_ = surfaceLabel(studioMonospacedFont(StudioTextStyle::caption), secondary, true);
    zoneSpeed_ = surfaceLabel(studioMonospacedFont(StudioTextStyle::caption2), secondary, true);
    readLine_ = surfaceLabel(studioMonospacedFont(StudioTextStyle::caption2), secondary, true);
    for (auto* figures : {figures_, zoneSpeed_, readLine_}) figures->setAlignment(Qt::AlignRight | Qt::AlignTop);
    eta_ = surfaceLabel(studioMonospacedFont(StudioTextStyle::caption2), SmartVisualStyle::accent());
    auto* readRow = new QHBoxLayout;
    readRow->setSpacing(8);
    // The stretch gives the read line all the spare width and keeps the remaining time at the
    // right edge.
    readRow->addWidget(readLine_, 1);
    readRow->addWidget(eta_);
    auto* right = column(2);
    right->addLayout(actions);
    right->addWidget(figures_);
    right->addWidget(zoneSpeed_);
    right->addLayout(readRow);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addLayout(left, 1);
    header->addLayout(right);
    return holding(header);
}

// Without a summary the method returns early and leaves the widgets as they were; it does not
// blank them. All four steps get the same summary, so the sections agree with each other.
void SurfaceHeatMapCard::refresh() {
    const auto& summary = viewModel_.surfaceSummary();
    if (!summary) return;
    showHeader(*summary);
    showProgress(*summary);
    // The number of samples goes along with the tiers because a running scan has cells without
    // data. With 256 tiers and 41 samples, cells 0 to 40 answer a click and the rest ignore it.
    heatMap_->showCells(summary->cellTiers, static_cast<std::int64_t>(summary->cellSamples.size()),
                        viewModel_.selectedSurfaceCellIndex());
    showInspector(*summary);
    showStatistics(*summary);
}

// Optional parts follow one pattern: the text is set only when there is one, then the visibility
// is set either way. A hidden label keeps its old text but takes no room in the layout.
void SurfaceHeatMapCard::showHeader(const SurfaceScanSummary& summary) {
    const auto language = viewModel_.language();
    const auto& secondary = vyra::VyraGlassTokens::textSecondary();
    const SurfaceScanActivity activity{viewModel_.isSurfaceScanning(), viewModel_.isSurfacePaused(),
                                       viewModel_.surfaceStageText()};
    title_->setText(QString::fromStdString(summary.targetDisplayName));
    const auto badge = surfaceStateBadge(activity, language);
    if (badge) stateBadge_->setBadge(badge->text, badge->color, 0.22);
    stateBadge_->setVisible(badge.has_value());
    setSurfaceLabel(status_, surfaceStatusLine(summary, activity, language), surfaceAlarmColor(summary));

    setSurfaceLabel(progressFigures_, surfaceProgressFigures(summary, language), vyra::VyraColor::white(1));
    // An export needs at least one completed cell, so both buttons are disabled at the start of a
    // scan and become usable while it is still running.
    const bool canExport = summary.completedCells != 0;
    csvButton_->setEnabled(canExport);
    mapfileButton_->setEnabled(canExport);
    mapfileButton_->setToolTip(
        QString::fromStdString(text("Export GNU ddrescue / Pelorin bad-sector mapfile",
                                    "GNU ddrescue / Pelorin bozuk sektör mapfile dışa aktar", language)));
    setSurfaceLabel(figures_, surfaceFiguresLine(summary), secondary);
    const auto zone = surfaceZoneSpeedLine(summary, language);
    if (zone) setSurfaceLabel(zoneSpeed_, zone->text, zone->isSteepDrop ? surfaceOrange() : secondary);
    zoneSpeed_->setVisible(zone.has_value());
    const auto read = surfaceReadLine(summary, language);
    if (read) setSurfaceLabel(readLine_, *read, secondary);
    readLine_->setVisible(read.has_value());
    const auto eta = surfaceETAText(summary, activity.isScanning, language);
    if (eta) setSurfaceLabel(eta_, *eta, SmartVisualStyle::accent());
    // The remaining time continues the read line and starts with a separator dot, so it is hidden
    // whenever that line is, even if a time is known.
    eta_->setVisible(read.has_value() && eta.has_value());
}

// Shows either the preparing box or the progress bar, never both. The subtitle decides: it has a
// value exactly while the scan is preparing, and is empty otherwise.
void SurfaceHeatMapCard::showProgress(const SurfaceScanSummary& summary) {
    const auto language = viewModel_.language();
    const bool scanning = viewModel_.isSurfaceScanning();
    std::optional<std::string> subtitle;
    if (isPreparingSurfaceScan(summary, scanning)) {
        // The view model's own stage text wins; the general explanation is used only while there
        // is none.
        subtitle =
            viewModel_.surfaceStageText().empty()
                ? text(
                      "Opening target and reading first uncached (O_DIRECT) blocks. Large or sleeping USB drives "
                      "may take a few seconds to spin up.",
                      "Hedef açılıyor ve ilk önbelleksiz (O_DIRECT) bloklar okunuyor. Uyuyan veya büyük harici "
                      "disklerde ilk yanıt birkaç saniye sürebilir.",
                      language)
                : viewModel_.surfaceStageText();
    }
    // refresh can run often during a scan, so the box is replaced only when its line differs.
    // Comparing optionals also covers the first appearance and the removal: going from a text to
    // no value clears the column and adds nothing.
    if (subtitle != preparingSubtitle_) {
        clearSurfaceLayout(preparing_);
        if (subtitle) {
            preparing_->addWidget(new ActiveOperationStatusBox(
                QString::fromStdString(text("Surface Scan Running — Preparing Target…",
                                            "Yüzey Taraması Başladı — Hedef Hazırlanıyor…", language)),
                QString::fromStdString(*subtitle)));
        }
        preparingSubtitle_ = subtitle;
    }
    progress_->setVisible(!subtitle);
    progressBar_->showProgress(summary.progressFraction(), studioColor(surfaceAlarmColor(summary)));
    // The item line needs a running scan as well as a label, so a label left in the summary after
    // the scan is not shown as current.
    const bool showsItem = scanning && !summary.currentItemLabel.empty();
    if (showsItem) {
        currentItem_->setText(
            QString::fromStdString(text("Scanning: ", "Taranıyor: ", language) + summary.currentItemLabel));
    }
    currentItem_->setVisible(showsItem);
}

// Shows the inspector for the chosen block, or the tip when no block is inspected but some could
// be.
void SurfaceHeatMapCard::showInspector(const SurfaceScanSummary& summary) {
    const auto language = viewModel_.language();
    const auto sample = viewModel_.inspectedSurfaceSample();
    // The inspector receives its language only when it is built, so a change of language forces a
    // rebuild just as a different sample does. An unchanged pair keeps the existing widget through
    // progress updates.
    if (sample != inspected_ || language != inspectedLanguage_) {
        clearSurfaceLayout(inspector_);
        if (sample) {
            inspector_->addWidget(new SurfaceBlockInspector(
                *sample, language, [this] { viewModel_.revealInspectedSurfaceFile(); },
                [this] { viewModel_.setSelectedSurfaceCellIndex(std::nullopt); }));
        }
        // Both keys are stored even when there is no sample; otherwise the next refresh would see
        // a difference again and clear the column once more.
        inspected_ = sample;
        inspectedLanguage_ = language;
    }
    setSurfaceLabel(
        tip_,
        text("Tip: Click any block cell on the map above to inspect its exact LBA, byte offset, latency (ms), "
             "and file path.",
             "İpucu: Yukarıdaki haritada herhangi bir bloğa tıklayarak tam LBA, bayt ofseti, gecikme (ms) ve "
             "dosya yolunu inceleyebilirsiniz.",
             language),
        vyra::VyraGlassTokens::textSecondary());
    // Before the first sample a click on the map has no effect, so the tip waits until there is
    // something to inspect.
    tip_->setVisible(!sample && !summary.cellSamples.empty());
}

// One set of counts feeds both the badges and the histogram, which keeps their numbers equal.
void SurfaceHeatMapCard::showStatistics(const SurfaceScanSummary& summary) {
    const auto language = viewModel_.language();
    auto counts = surfaceTierCounts(summary);
    for (std::size_t i = 0; i < badges_.size(); ++i) badges_[i]->setCount(counts[i].count, language);
    setSurfaceLabel(histogramTitle_, text("Latency Distribution Histogram", "Gecikme Dağılım Histogramı", language),
                    vyra::VyraGlassTokens::textSecondary());
    // The counts are moved away here, so the badges have to be filled before this line.
    histogram_->setCounts(std::move(counts), summary.completedCells);
    const auto diff = viewModel_.shownSurfaceScanDiff();
    // Without a comparison the strip is hidden and keeps its last content until a new one arrives.
    if (diff) comparison_->setDiff(*diff, language);
    comparison_->setVisible(diff.has_value());
}

}  // namespace drevon::app
