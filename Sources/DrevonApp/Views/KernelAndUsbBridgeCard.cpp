/*
 * Lays out a fixed set of widgets once and then refills them from the reports handed to present().
 * The title row with its link chip comes first, then the grid of kernel counters, the USB chips
 * and the hardware chips. Texts, colours and chip lists come from the presentation functions; the
 * card decides what is visible and swaps the old contents for the new.
 */
#include "DrevonApp/Views/KernelAndUsbBridgeCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/Views/KernelAndUsbBridgePresentation.hpp"
#include "DrevonApp/Views/MiniTelemetryCell.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"

namespace drevon::app {

KernelAndUsbBridgeCard::KernelAndUsbBridgeCard(QWidget* parent) : SmartGlassCard(14, new QWidget, parent) {
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    title_ = new TelemetryCardTitle("waveform.and.magnifyingglass");
    header->addWidget(title_, 1);
    linkChip_ = new SmartPlate(std::nullopt);
    linkText_ = telemetryLabel(studioFont(StudioTextStyle::caption2, QFont::Bold), Qt::white);
    auto* chipRow = new QHBoxLayout(linkChip_);
    chipRow->setContentsMargins(8, 3, 8, 3);
    chipRow->addWidget(linkText_);
    linkChip_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(linkChip_, 0, Qt::AlignTop);
    column->addLayout(header);

    // The grid has to be the layout of this widget, because present() reaches it again through
    // kernelCells_->layout() to empty and refill it.
    kernelCells_ = new QWidget;
    auto* grid = new vyra::VyraAdaptiveGridLayout(145, 8, 8, vyra::VyraAdaptiveGridLayout::Columns::atLeastMinimum,
                                                  kernelCells_);
    grid->setContentsMargins(0, 0, 0, 0);
    column->addWidget(kernelCells_);
    usbChips_ = metaChipFlow(8);
    column->addWidget(usbChips_);
    hardwareChips_ = metaChipFlow(6);
    column->addWidget(hardwareChips_);
}

// Returns before touching a widget when changesTo finds no difference. The tuple has to hold each
// input read below, or a change in it would not be shown: the medium kind is there because it can
// change the port power chip, the language because the texts depend on it.
void KernelAndUsbBridgeCard::present(const DriveDiagnosticReport& report, vyra::VyraLanguage language) {
    if (!presented_.changesTo(
            {report.kernelTelemetry, report.usbBridge, report.hardwareCapabilities, report.mediumKind, language})) {
        return;
    }
    title_->setText(kernelCardTitle(language));

    linkChip_->setVisible(report.usbBridge.has_value());
    if (report.usbBridge) {
        const auto tint = usbLinkTierColor(report.usbBridge->linkSpeed);
        linkChip_->setColors(studioColor(tint, 0.2), Qt::transparent, 0);
        linkText_->setText(QString::fromStdString(std::string(label(report.usbBridge->linkSpeed))));
        setLabelColor(linkText_, studioColor(tint));
    }

    kernelCells_->setVisible(report.kernelTelemetry.has_value());
    // The old cells go first, even when the report has no kernel telemetry; otherwise each new
    // report would add its cells after the previous ones.
    clearLayout(kernelCells_->layout());
    if (report.kernelTelemetry) {
        for (const auto& cell : kernelCounterCells(*report.kernelTelemetry, language)) {
            addMiniTelemetryCell(*kernelCells_->layout(), new MiniTelemetryCell(cell));
        }
    }

    usbChips_->setVisible(report.usbBridge.has_value());
    fillMetaChipFlow(usbChips_, report.usbBridge ? usbBridgeChips(*report.usbBridge, report.mediumKind)
                                                 : std::vector<TelemetryChip>{});
    hardwareChips_->setVisible(report.hardwareCapabilities.has_value());
    fillMetaChipFlow(hardwareChips_, report.hardwareCapabilities ? hardwareChips(*report.hardwareCapabilities, language)
                                                                 : std::vector<TelemetryChip>{});
}

}  // namespace drevon::app
