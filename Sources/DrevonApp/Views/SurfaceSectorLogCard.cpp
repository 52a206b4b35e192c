/*
 * Lists a scan's problematic blocks under a header of action buttons. `refresh` takes a snapshot
 * of the values the card depends on and compares it with the last one; only a difference leads to
 * `rebuild`, which discards the widgets and creates the header, the re-verification notices and
 * the rows anew. The wording, colours and button rules come from the sector log presentation
 * functions, while clicks go straight to the view model. The button and row pointers are valid
 * only until the next rebuild, which resets them.
 */
#include "DrevonApp/Views/SurfaceSectorLogCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <fmt/printf.h>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ActiveOperationStatusBox.hpp"
#include "DrevonApp/Views/RescueActionPresentation.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/SmartSpinner.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "DrevonApp/Views/SurfaceResultPresentation.hpp"
#include "DrevonApp/Views/SurfaceSectorLogPresentation.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraFlowLayout.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// Fixed, so that the locations start at the same x in each row, whether the index reads #7 or
// #1024.
constexpr int indexColumnWidth = 44;

std::string text(std::string_view en, std::string_view tr, vyra::VyraLanguage language) {
    return studioText(en, tr, language);
}

QLabel* labelWith(const std::string& content, const QFont& font, const vyra::VyraColor& color, bool wraps = false) {
    auto* label = surfaceLabel(font, color, wraps);
    label->setText(QString::fromStdString(content));
    return label;
}

// One verdict colour serves twice: at 0.12 opacity behind the strip and at full strength for the
// symbol. The text wraps and takes the spare width.
QWidget* verdictStrip(const SurfaceReVerifyVerdict& verdict) {
    auto* strip = new SmartPlate(9);
    strip->setColors(studioColor(verdict.color, 0.12), Qt::transparent, 0);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new SmartSymbolView(verdict.symbol, 16, studioColor(verdict.color)), 0, Qt::AlignVCenter);
    row->addWidget(
        labelWith(verdict.text, studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(1), true), 1);
    return strip;
}

}  // namespace

// The first `refresh` fills the card if a summary already exists; otherwise the layout stays empty
// until a later call finds one.
SurfaceSectorLogCard::SurfaceSectorLogCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), content_(new QVBoxLayout(this)) {
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(10);
    refresh();
}

// Counts the rows listed, not the blocks found: with 250 problematic blocks and a limit of 60 it
// gives 60. It is 0 before the first rebuild and when the scan found no such blocks, as `rows_` is
// then null.
int SurfaceSectorLogCard::rowCount() const { return rows_ ? rows_->count() : 0; }

// Cheap to call often: the surface tab calls it on each progress signal, and most of the cost,
// creating widgets, is spent only when the snapshot differs.
void SurfaceSectorLogCard::refresh() {
    const auto& summary = viewModel_.surfaceSummary();
    // Leaves the widgets and the last snapshot as they were. The surface tab hides the card while
    // there is no summary.
    if (!summary) return;
    // Filled by position, so the order must follow the fields of `Shown`. The two adjacent flags,
    // re-verifying and then scanning, would swap without a compile error.
    Shown now{summary->problematicBlocks,       summary->badBlockCount,         viewModel_.blockReVerifyResults(),
              viewModel_.isReVerifyingBlocks(), viewModel_.isSurfaceScanning(), viewModel_.language()};
    // An empty `shown_` never equals a snapshot, so the first summary always builds the card.
    if (shown_ == now) return;
    shown_ = std::move(now);
    rebuild(*summary);
}

// Adds from top to bottom: header, running notice, verdict, then either the rows or a line saying
// there are none.
void SurfaceSectorLogCard::rebuild(const SurfaceScanSummary& summary) {
    clearSurfaceLayout(content_);
    // These point to widgets and a layout of the previous build, so they are reset before anything
    // can read them. `makeHeader` sets only the buttons it offers, and the others stay null for
    // callers to test.
    reVerifyButton_ = cloneButton_ = copyFilesButton_ = nullptr;
    rows_ = nullptr;
    const auto language = viewModel_.language();
    content_->addWidget(makeHeader(summary));
    if (viewModel_.isReVerifyingBlocks()) {
        content_->addWidget(new ActiveOperationStatusBox(
            QString::fromStdString(text("Re-Verifying Suspect Blocks (3× O_DIRECT Passes)…",
                                        "Şüpheli Bloklar 3× O_DIRECT ile Yeniden Doğrulanıyor…", language)),
            QString::fromStdString(
                text("Separating transient USB/OS hiccups from permanent hardware bad sectors.",
                     "Geçici USB/sistem gecikmeleri kalıcı donanım bozuk sektörlerinden ayrıştırılıyor.", language))));
    }
    // Comes before the test for an empty list, so a verdict is shown even when there are no rows
    // beneath it. With no results there is no verdict and no strip.
    if (const auto verdict = surfaceReVerifyVerdict(viewModel_.blockReVerifyResults(), language)) {
        content_->addWidget(verdictStrip(*verdict));
    }
    if (summary.problematicBlocks.empty()) {
        content_->addWidget(
            labelWith(text("Zero slow (>100ms) or unreadable blocks detected during this pass.",
                           "Bu taramada yavaş (>100ms) veya okunamayan bozuk blok tespit edilmedi.", language),
                      studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary(), true));
        // Leaves `rows_` null, which `rowCount` reports as 0.
        return;
    }
    rows_ = new QVBoxLayout;
    rows_->setSpacing(5);
    // The rows are a view into `summary`, read only within this loop; each row copies the texts it
    // needs into its labels.
    for (const auto& block : surfaceSectorLogRows(summary)) rows_->addWidget(makeRow(block));
    content_->addLayout(rows_);
}

// Derives the button flags first, then adds only the buttons that apply and stores the pointers
// the accessors return. Called from `rebuild` after those pointers were cleared.
QWidget* SurfaceSectorLogCard::makeHeader(const SurfaceScanSummary& summary) {
    const auto language = viewModel_.language();
    const auto affectedFiles = SurfaceLatencyScanner::extractAffectedFiles(summary).size();
    // The state is given by position: file count, re-verifying, scanning. The last two are both
    // bool, so their order matters.
    const auto header = surfaceSectorLogHeader(
        summary, {affectedFiles, viewModel_.isReVerifyingBlocks(), viewModel_.isSurfaceScanning()}, language);
    // The title, then the buttons, wrapping onto further rows where the card is narrow: four of them beside the
    // title are wider than the smallest window's tab.
    auto* widget = new QWidget;
    auto* row = new vyra::VyraFlowLayout(8, 8, widget);
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(new SmartSymbolView("exclamationmark.triangle.fill", 15, studioColor(header.color)));
    titleRow->addWidget(labelWith(header.title, vyra::vyraSystemFont(13, QFont::DemiBold), header.color));
    row->addWidget(title);

    const auto buttonFont = studioFont(StudioTextStyle::caption, QFont::DemiBold);
    // Captures the locals by reference, which is sound because it is called only inside this
    // function. The click handler is passed by value and handed to `connect`, so handlers must not
    // capture this function's locals by reference.
    const auto addButton = [&](const std::string& label, const std::string& symbol, vyra::VyraButtonStyle style,
                               auto action) {
        auto* button = surfaceButton(symbol, style, buttonFont);
        setSurfaceButton(button, label, symbol);
        connect(button, &QAbstractButton::clicked, this, action);
        row->addWidget(button);
        return button;
    };
    // Both file buttons depend on the same flag; only the copy button is kept, since the other has
    // no accessor.
    if (header.showsFileButtons) {
        copyFilesButton_ =
            addButton(text(fmt::format("Copy {} Affected File(s)", affectedFiles),
                           fmt::format("Etkilenen {} Dosyayı Kopyala", affectedFiles), language),
                      "doc.on.doc", vyra::VyraGlassButtonStyle{}, [this] { viewModel_.copyAffectedSurfaceFiles(); });
        addButton(text("Rescue List", "Kurtarma Listesi", language), "list.bullet.clipboard",
                  vyra::VyraGlassButtonStyle{}, [this] { viewModel_.exportAffectedSurfaceFilesManifest(); });
    }
    // The button is present whenever there are problematic blocks and is merely disabled during a
    // scan or a re-verification, so the header keeps its place for it.
    if (header.showsReVerify) {
        // While the blocks are re-read, a spinner stands in for the label.
        const bool busy = viewModel_.isReVerifyingBlocks();
        reVerifyButton_ =
            addButton(busy ? "" : text("3× Re-Verify Suspect Blocks", "Şüpheli Blokları 3× Doğrula", language),
                      busy ? "" : "arrow.triangle.2.circlepath", vyra::VyraGlassButtonStyle{},
                      [this] { viewModel_.reVerifyProblematicSurfaceBlocks(); });
        reVerifyButton_->setEnabled(header.reVerifyEnabled);
        if (busy) {
            auto* spinner = new SmartSpinner(12, studioColor(vyra::VyraGlassTokens::textSecondary()), reVerifyButton_);
            // The layout centres the spinner inside the button, which has neither text nor symbol
            // while busy.
            auto* inside = new QHBoxLayout(reVerifyButton_);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->addWidget(spinner, 0, Qt::AlignCenter);
            // Without a label the button would have little width of its own, so a minimum leaves
            // room for the spinner of size 12.
            reVerifyButton_->setMinimumWidth(44);
        }
    }
    // Depends on the count of bad blocks, not on the list: a scan with slow blocks only gets the
    // re-verify button but not this one.
    if (header.showsClone) {
        // Read once and captured by value below, so a click does what the label and tooltip
        // announced, even if the view model's answer has changed since.
        const bool pelorin = viewModel_.pelorinTakesLinks();
        const auto action = sectorLogCloneAction(pelorin, language);
        // The medium the scan read, never the drive the sidebar shows.
        cloneButton_ = addButton(action.label, "lifepreserver.fill", vyra::VyraPrimaryButtonStyle{}, [this, pelorin] {
            if (pelorin) {
                viewModel_.openScanInPelorin();
            } else {
                viewModel_.copyScanRescueCommand();
            }
        });
        cloneButton_->setToolTip(QString::fromStdString(action.toolTip));
    }
    return widget;
}

// The tier's colour marks the index, the latency and the badge alike, so a row's severity can be
// read from either end.
QWidget* SurfaceSectorLogCard::makeRow(const SurfaceBlockSample& block) const {
    const auto tint = SmartVisualStyle::color(block.tier);
    auto* plate = new SmartPlate(8);
    plate->setColors(studioColor(vyra::VyraColor::white(1), 0.04), Qt::transparent, 0);
    auto* row = new QHBoxLayout(plate);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(12);
    auto* index =
        labelWith("#" + std::to_string(block.index), studioMonospacedFont(StudioTextStyle::caption, QFont::Bold), tint);
    index->setFixedWidth(indexColumnWidth);
    row->addWidget(index);
    auto* location =
        new SmartLineLabel(studioMonospacedFont(StudioTextStyle::caption), studioColor(vyra::VyraColor::white(0.9)));
    // Cutting the middle keeps both the start of a path and its file name visible.
    location->setElideMode(Qt::ElideMiddle);
    location->setText(QString::fromStdString(surfaceSectorLogLocation(block)));
    // With an ignored width hint a long path cannot widen the card. The label takes what the fixed
    // index, the latency and the badge leave over, through its stretch of 1.
    location->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(location, 1);
    // One decimal: a latency of 123.46 is shown as 123.5 ms.
    row->addWidget(labelWith(fmt::sprintf("%.1f ms", block.latencyMs),
                             studioMonospacedFont(StudioTextStyle::caption, QFont::Bold), tint));
    auto* tier = new SurfaceCapsuleBadge(7, 2);
    tier->setFont(studioFont(StudioTextStyle::caption2, QFont::Bold));
    tier->setBadge(surfaceTierLabel(block.tier, viewModel_.language()), tint, 0.22);
    row->addWidget(tier);
    return plate;
}

}  // namespace drevon::app
