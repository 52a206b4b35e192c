/*
 * Lays out a symbol beside three stacked single-line labels once, then refills them for whichever
 * drive is passed in. The constructor leaves the labels without text and the tinted parts in a
 * placeholder white, so setDrive has to run before the card says anything. Plate, symbol and
 * caption take their colours from one grade colour there, while the name and device keep the
 * colours they were built with.
 */
#include "DrevonApp/Views/SidebarActiveDriveCard.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DrevonApp/Views/ShownHealth.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

QFont captionFont() {
    auto font = vyra::vyraSystemFont(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

}  // namespace

SidebarActiveDriveCard::SidebarActiveDriveCard(QWidget* parent) : SmartPlate(9, parent) {
    symbol_ = new SmartSymbolView("internaldrive.fill", 15, Qt::white);
    caption_ = new SmartLineLabel(captionFont(), Qt::white);
    name_ = new SmartLineLabel(studioFont(StudioTextStyle::caption, QFont::Bold), Qt::white);
    device_ = new SmartLineLabel(vyra::vyraMonospacedFont(10, QFont::DemiBold),
                                 vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    // Cutting in the middle keeps both ends of the path, so the alias at the end stays readable in
    // a narrow sidebar.
    device_->setElideMode(Qt::ElideMiddle);
    // The device under the name rather than beside it: a Linux node with its alias ("/dev/vda (disk0)") takes
    // more than half the sidebar, and beside it neither the caption nor the name would show whole.
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(caption_);
    column->addWidget(name_);
    column->addWidget(device_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    // The labels have no parent until this call: joining the row installed on the card makes them
    // its children, which also settles who deletes them.
    row->addLayout(column, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarActiveDriveCard::setDrive(const DriveDiagnosticReport& drive, const std::string& devicePath,
                                      vyra::VyraLanguage language) {
    const auto tint = driveGradeColor(drive);
    setColors(studioColor(tint, 0.11), studioColor(tint, 0.32), 1);
    symbol_->setSymbol(drive.physicalDisk.isInternal ? "internaldrive.fill" : "externaldrive.fill", studioColor(tint));
    // The caption is written again on each call because the language may have changed since the
    // last one.
    caption_->setText(QString::fromStdString(vyra::vyraText("ACTIVE DRIVE", "AKTİF DİSK", std::nullopt, language)));
    caption_->setColor(studioColor(tint));
    name_->setText(QString::fromStdString(drive.displayName()));
    device_->setText(QString::fromStdString(devicePath));
}

}  // namespace drevon::app
