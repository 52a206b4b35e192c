/*
 * Builds the strip's widgets once and afterwards changes only their texts, colours and visibility.
 * The constructor lays out the row, connects three view model signals and fills the strip straight
 * away. Each signal runs the same full refresh, which asks the view model for the selected drive
 * again, so no drive is remembered between calls.
 */
#include "DrevonApp/Views/ActiveDriveContextBar.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>


#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ShownHealth.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app {

namespace {

QFont captionFont() {
    auto font = studioFont(StudioTextStyle::caption2, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

}  // namespace

ActiveDriveContextBar::ActiveDriveContextBar(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartPlate(11, parent), viewModel_(viewModel) {
    const auto symbolFont = studioFont(StudioTextStyle::subheadline, QFont::DemiBold);
    // The theme's drive icons leave a margin inside their square.
    symbol_ = new SmartSymbolView("internaldrive.fill", QFontMetricsF(symbolFont).height() * 1.3, Qt::white);
    caption_ = new SmartLineLabel(captionFont(), Qt::white);
    name_ = new SmartLineLabel(studioFont(StudioTextStyle::subheadline, QFont::Bold), Qt::white);
    device_ = new SmartLineLabel(studioMonospacedFont(StudioTextStyle::caption),
                                 vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    // Only the name gives way when the strip is narrow.
    caption_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    device_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    health_ = new SmartPlate(std::nullopt);
    healthText_ = new SmartLineLabel(studioMonospacedFont(StudioTextStyle::caption, QFont::Bold), Qt::white);
    // The badge's label sits in a layout of its own on the plate, so hiding the plate also removes
    // the text and its padding from the strip.
    auto* healthRow = new QHBoxLayout(health_);
    healthRow->setContentsMargins(9, 3, 9, 3);
    healthRow->addWidget(healthText_);
    health_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(10);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(caption_, 0, Qt::AlignVCenter);
    row->addWidget(name_, 0, Qt::AlignVCenter);
    row->addWidget(device_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width and so keeps the health badge at the far end of the strip.
    row->addStretch(1);
    row->addWidget(health_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // One loop can serve these signals only because their member pointers have the same type; a
    // signal with other parameters would need its own connect.
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged}) {
        // With the bar as context object, Qt drops the connection when the bar is destroyed, so
        // the lambda cannot run on a dead bar.
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    refresh();
}

void ActiveDriveContextBar::refresh() {
    const auto* drive = viewModel_.selectedDrive();
    // Visibility is set before the early return, so losing the selection hides the strip. The old
    // texts stay in the hidden labels until a drive is selected again.
    setVisible(drive != nullptr);
    if (!drive) return;
    const auto tint = driveGradeColor(*drive);
    const auto language = viewModel_.language();
    setColors(studioColor(tint, 0.09), studioColor(tint, 0.28), 1);
    symbol_->setSymbol(drive->physicalDisk.isInternal ? "internaldrive.fill" : "externaldrive.fill", studioColor(tint));
    caption_->setText(QString::fromStdString(vyra::vyraText("ACTIVE DRIVE:", "AKTİF DİSK:", std::nullopt, language)));
    caption_->setColor(studioColor(tint));
    name_->setText(QString::fromStdString(drive->displayName()));
    device_->setText(QString::fromStdString(viewModel_.shownDevicePath(drive->id) + " · " +
                                            vyra::VyraByteFormatter::format(drive->physicalDisk.sizeBytes)));
    const auto health = labelledDriveHealth(*drive, language);
    // Without a labelled health the badge is only hidden and keeps its former text and colours, so
    // its content is current only while it is shown.
    health_->setVisible(health.has_value());
    if (health) {
        health_->setColors(studioColor(health->color, 0.20), Qt::transparent, 0);
        healthText_->setText(QString::fromStdString(health->text));
        healthText_->setColor(studioColor(health->color));
    }
}

}  // namespace drevon::app
