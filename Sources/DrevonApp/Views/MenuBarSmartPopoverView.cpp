/*
 * Shows the drives in a scrolling list between a header with audit and refresh and a footer with
 * the ways into the studio and out of the program. The constructor builds the fixed frame once and
 * leaves its texts and rows empty; refreshTexts and rebuildRows then fill them from the view
 * model. Changes to drives or notes rebuild the rows, a language change renews both. Clicks go
 * back to the view model or to the function that opens the studio, and nothing about the drives is
 * stored here.
 */
#include "DrevonApp/Views/MenuBarSmartPopoverView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/MenuBarPopoverDriveRow.hpp"
#include "DrevonApp/Views/MenuBarPopoverPresentation.hpp"
#include "DrevonApp/Views/SmartGlassScrollArea.hpp"
#include "DrevonApp/Views/SmartHairline.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartPlainButton.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraApplicationTermination.hpp"
#include "VyraKit/Design/VyraBrandMark.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// Used both by the row layout and by the height sum in rebuildRows; the two must agree or the list
// would be too tall or too short for its rows.
constexpr int rowSpacing = 8;

}  // namespace

MenuBarSmartPopoverView::MenuBarSmartPopoverView(RedidIvuzuvViewModel& viewModel, std::function<void()> onOpenStudio,
                                                 QWidget* parent)
    : vyra::VyraGroundBackground(vyra::VyraProductPalette::deepEmerald, parent),
      viewModel_(viewModel),
      onOpenStudio_(std::move(onOpenStudio)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new vyra::VyraBrandMark(20, vyra::VyraBrandMarkStyle::app(vyra::VyraAppIdentity::drevon)));
    auto* title = new SmartLineLabel(vyra::vyraSystemFont(13, QFont::Bold), Qt::white);
    title->setText(QStringLiteral("Drevon"));
    header->addWidget(title, 1);
    audit_ = new SmartPlainButton("checkmark.shield", studioFont(StudioTextStyle::caption2, QFont::Bold),
                                  vyra::toQColor(SmartVisualStyle::secondaryAccent()));
    refresh_ = new SmartPlainButton("arrow.clockwise", studioFont(StudioTextStyle::caption, QFont::Bold),
                                    vyra::toQColor(SmartVisualStyle::accent()));
    header->addWidget(audit_);
    header->addWidget(refresh_);
    column->addLayout(header);
    column->addWidget(smartHairline());

    rows_ = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows_);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(rowSpacing);
    list_ = new SmartGlassScrollArea(rows_);
    column->addWidget(list_);
    placeholder_ = new SmartLineLabel(studioFont(StudioTextStyle::caption),
                                      vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    column->addWidget(placeholder_);
    // Takes the spare height, so the footer stays at the bottom whether the list or the
    // placeholder is shown.
    column->addStretch(1);
    column->addWidget(smartHairline());

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    auto* openStudio = new vyra::VyraButton({}, vyra::VyraPrimaryButtonStyle{});
    openStudio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    openStudio_ = openStudio;
    auto* quit = new vyra::VyraButton({}, vyra::VyraGlassButtonStyle{.isActive = false});
    quit->setSymbol("power");
    quit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    quit_ = quit;
    footer->addWidget(openStudio_, 1);
    footer->addWidget(quit_);
    column->addLayout(footer);

    connect(audit_, &QAbstractButton::clicked, this, [this] {
        // The studio is opened first, then the tab is chosen and the audit started. onOpenStudio_
        // is called unchecked and must be set, while the view model's own hook may be empty. As
        // the lambda goes on using this view, the function must not delete it at once;
        // deleteLater() would do.
        onOpenStudio_();
        viewModel_.setActiveTab(DrevonTab::historyAndReports);
        if (viewModel_.onOpenStudioRequested) viewModel_.onOpenStudioRequested();
        viewModel_.runFullSystemAudit();
    });
    connect(refresh_, &QAbstractButton::clicked, this, [this] { viewModel_.refreshAllDrives(); });
    connect(openStudio_, &QAbstractButton::clicked, this, [this] { onOpenStudio_(); });
    connect(quit_, &QAbstractButton::clicked, this, [] { vyra::VyraApplicationTermination::requestTermination(); });

    connect(&viewModel_, &RedidIvuzuvViewModel::drivesChanged, this, [this] { rebuildRows(); });
    connect(&viewModel_, &RedidIvuzuvViewModel::driveNotesChanged, this, [this] { rebuildRows(); });
    connect(&viewModel_, &RedidIvuzuvViewModel::languageChanged, this, [this] {
        refreshTexts();
        // Triage tags and eject tooltips are translated while the rows are made, so new button
        // texts alone would leave them in the old language.
        rebuildRows();
    });
    refreshTexts();
    // onContentHeightChange cannot be set yet at this point, so the first build notifies nobody;
    // whoever opens the popover has to read its size afterwards.
    rebuildRows();
}

void MenuBarSmartPopoverView::refreshTexts() {
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    audit_->setText(text("Audit", "Denetim"));
    audit_->setToolTip(text("Run Storage Health Audit", "Disk Sağlık Denetimini Başlat"));
    // The word's length differs between languages, so the layout is asked to measure the button
    // again.
    audit_->updateGeometry();
    placeholder_->setText(text("Scanning drives…", "Diskler taranıyor…"));
    openStudio_->setText(text("Open Drevon Studio", "Drevon Stüdyosunu Aç"));
    quit_->setToolTip(text("Quit Drevon", "Drevon'tan Çık"));
}

void MenuBarSmartPopoverView::rebuildRows() {
    auto* rowColumn = static_cast<QVBoxLayout*>(rows_->layout());
    // takeAt hands over the item, which has to be deleted here. The last one is the stretch of the
    // previous build, which holds no widget.
    while (auto* item = rowColumn->takeAt(0)) {
        // A row may be the one whose click led here: it goes once its click is over.
        if (auto* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const auto rows = popoverDriveRows(viewModel_);
    list_->setVisible(!rows.empty());
    placeholder_->setVisible(rows.empty());
    int height = 0;
    for (const auto& row : rows) {
        // Copied for the lambdas, which outlive the local rows vector.
        const auto diskID = row.diskID;
        const auto name = row.name;
        auto* widget = new MenuBarPopoverDriveRow(
            row,
            [this, diskID] {
                onOpenStudio_();
                viewModel_.openDriveFromMenuBar(diskID);
            },
            [this, diskID, name] { viewModel_.safeEjectDrive(diskID, name); });
        // The first row adds no gap, since the height is still 0. Three rows of 44 give 44 + 52 +
        // 52 = 148; five give 252, which is capped at 205 below, and the list scrolls.
        height += widget->sizeHint().height() + (height > 0 ? rowSpacing : 0);
        rowColumn->addWidget(widget);
    }
    rowColumn->addStretch(1);
    list_->setFixedHeight(std::min(height, static_cast<int>(popoverDriveListMaxHeight)));
    // Comes last, so the listener already finds the new rows and the new list height.
    if (onContentHeightChange) onContentHeightChange();
}

}  // namespace drevon::app
