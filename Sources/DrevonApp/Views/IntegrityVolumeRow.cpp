/*
 * Lets the user pick a volume and start or stop a test on it. showOffered turns the view model's
 * volumes into a row model, and update sets every widget from that model, so visibility follows
 * from it alone. User input goes the other way, through the three actions, and the row changes no
 * test state itself. The picker's items and shownEntries_ must stay in step, since a chosen index
 * is turned into a volume id through that list.
 */
#include "DrevonApp/Views/IntegrityVolumeRow.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/IntegrityCapsule.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

IntegrityVolumeRow::IntegrityVolumeRow(IntegrityVolumeRowLook look, IntegrityVolumeRowActions actions, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      fixedText_(new SmartLineLabel(studioFont(StudioTextStyle::caption, QFont::Bold), QColor::fromRgbF(1, 1, 1, 0.9))),
      pickerTitle_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption), vyra::VyraColor::white(0.9))),
      picker_(new QComboBox),
      readOnlyTag_(new IntegrityCapsule(studioFont(StudioTextStyle::caption2, QFont::Bold), QMargins(7, 2, 7, 2), 0.22)),
      start_(new vyra::VyraButton({}, vyra::VyraPrimaryButtonStyle{})),
      stop_(new vyra::VyraButton({}, vyra::VyraGlassButtonStyle{false})) {
    picker_->setFont(studioFont(StudioTextStyle::caption));
    vyra::vyraStyleGlassPopUp(picker_);
    picker_->setMaximumWidth(look.pickerMaximumWidth);
    // The picker grows with its longest entry up to the maximum width above, but keeps room for
    // eight characters even when the list is empty or its names are short.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setMinimumContentsLength(8);
    pickerTitle_->setBuddy(picker_);
    start_->setSymbol(look.startSymbol);
    stop_->setSymbol("stop.fill");

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* chooser = new QHBoxLayout;
    chooser->setSpacing(6);
    chooser->addWidget(pickerTitle_);
    chooser->addWidget(picker_, 1);
    row->addWidget(fixedText_, 1);
    row->addLayout(chooser);
    row->addWidget(readOnlyTag_, 0, Qt::AlignVCenter);
    // Room the fixed text does not take: it has all of it when shown, rather than sharing it with the spacer.
    row->addStretch(0);
    row->addWidget(start_, 0, Qt::AlignVCenter);
    row->addWidget(stop_, 0, Qt::AlignVCenter);

    // activated comes only from the user, so refilling or selecting in showEntries never triggers
    // the choose action.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(shownEntries_.size())) {
            actions_.choose(shownEntries_[static_cast<std::size_t>(index)].id);
        }
    });
    connect(start_, &QAbstractButton::clicked, this, [this] { actions_.start(); });
    connect(stop_, &QAbstractButton::clicked, this, [this] { actions_.stop(); });
}

void IntegrityVolumeRow::showOffered(const RedidIvuzuvViewModel& viewModel, bool running,
                                     const IntegrityVolumeWording& wording, const QString& startLabel,
                                     const QString& stopLabel) {
    // Read on each call, so the labels follow a change of language at the next refresh.
    const auto language = viewModel.language();
    // Whether the test is running is told by the caller, while the volumes and the active one come
    // from the view model.
    update(integrityVolumeRow(viewModel.mountedVolumesForSelectedDrive(), viewModel.activeBenchmarkVolume(), running,
                              wording),
           {.pickerTitle = QString::fromStdString(studioText("Volume", "Birim", language)),
            .readOnlyTag = QString::fromStdString(studioText("Read-Only", "Salt-Okunur", language)),
            .startLabel = startLabel,
            .stopLabel = stopLabel});
}

void IntegrityVolumeRow::update(const IntegrityVolumeRowModel& model, const IntegrityVolumeRowTexts& texts) {
    setVisible(model.isShown);
    // An empty id means that no volume is selected; the fixed text and the start button are then
    // hidden.
    const bool hasVolume = !model.selectedID.empty();
    fixedText_->setText(QString::fromStdString(model.fixedText));
    // The fixed text and the picker exclude each other: the name stands as plain text only where
    // the model asks for no picker.
    fixedText_->setVisible(hasVolume && !model.showsPicker());
    pickerTitle_->setText(texts.pickerTitle);
    pickerTitle_->setVisible(model.showsPicker());
    picker_->setVisible(model.showsPicker());
    // During a run the picker stays in sight but cannot be changed.
    picker_->setEnabled(!model.isRunning);
    showEntries(model);
    readOnlyTag_->setContent(texts.readOnlyTag, StudioColors::orange());
    readOnlyTag_->setVisible(model.showsReadOnlyTag);
    start_->setText(texts.startLabel);
    // Start and stop are never shown together: a run shows only stop, an idle row with a volume
    // only start, and an idle row without one neither.
    start_->setVisible(!model.isRunning && hasVolume);
    stop_->setText(texts.stopLabel);
    stop_->setVisible(model.isRunning);
}

void IntegrityVolumeRow::showEntries(const IntegrityVolumeRowModel& model) {
    // Refilling a pop-up the user may have open would close it: only a changed list is refilled.
    if (model.entries != shownEntries_) {
        // Clearing and the first added item both move the current index, and listeners should not
        // see these passing values.
        const QSignalBlocker quiet(picker_);
        picker_->clear();
        for (const auto& entry : model.entries) picker_->addItem(QString::fromStdString(entry.text));
        shownEntries_ = model.entries;
    }
    // The selection is looked up by id, so it stays right when volumes come, go or change places.
    // The id of the third entry gives index 2; an id not in the list gives -1, which leaves the
    // picker without a selection.
    const auto found = std::ranges::find(shownEntries_, model.selectedID, &IntegrityVolumeEntry::id);
    const int index = found == shownEntries_.end() ? -1 : static_cast<int>(found - shownEntries_.begin());
    // Runs even when the list is unchanged: if the user picked another entry but the model still
    // names the old one, the picker goes back to it.
    if (picker_->currentIndex() != index) {
        const QSignalBlocker quiet(picker_);
        picker_->setCurrentIndex(index);
    }
}

}  // namespace drevon::app
