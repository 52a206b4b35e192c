/*
 * Draws the drives of the view model as a table made of separate row plates. Whenever the drives
 * or the language change, refresh() sets the heading, throws the old rows away and builds new ones
 * from fleetMatrixRow(), which decides texts and colours; the code here only places them. No row
 * is kept or patched between refreshes, so nothing outside may hold on to one.
 */
#include "DrevonApp/Views/FleetMatrixCard.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/FleetMatrixPresentation.hpp"
#include "DrevonApp/Views/HistoryCardParts.hpp"
#include "DrevonApp/Views/SmartDot.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbolLabel.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

constexpr int gradeDotSide = 8;

// A cell of fixed width, its text on one line against the trailing edge, shortened when it is too long.
QLabel* trailingCell(const FleetMatrixCell& cell, const QFont& font, int width) {
    // The text is cut by the same font and width the label gets, so an overlong value ends in an
    // ellipsis instead of being clipped.
    const auto shown = QFontMetricsF(font).elidedText(QString::fromStdString(cell.text), Qt::ElideRight, width);
    auto* label = vyra::vyraTextLabel(shown, font, cell.color);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(width);
    // The tooltip carries the cell's detail, not the elided text, so a shortened value without a
    // detail has no tooltip.
    if (!cell.detail.empty()) label->setToolTip(QString::fromStdString(cell.detail));
    return label;
}

// Each row has a layout of its own, so columns line up from row to row only because every cell
// after the name has a fixed width.
QWidget* matrixRow(const FleetMatrixRow& row) {
    auto* plate = historyRowPlate(0.04, 8);
    auto* cells = new QHBoxLayout(plate);
    cells->setContentsMargins(10, 7, 10, 7);
    cells->setSpacing(10);
    cells->addWidget(new SmartDot(gradeDotSide, vyra::toQColor(row.gradeColor)), 0, Qt::AlignVCenter);

    auto* name = new QVBoxLayout;
    name->setSpacing(1);
    auto* title = new SmartLineLabel(studioFont(StudioTextStyle::caption, QFont::Bold), Qt::white);
    title->setText(QString::fromStdString(row.name));
    auto* device = new SmartLineLabel(vyra::vyraMonospacedFont(10, QFont::Normal),
                                      vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    device->setText(QString::fromStdString(row.deviceLine));
    name->addWidget(title);
    name->addWidget(device);
    // The name column alone stretches: it takes whatever width the fixed cells leave.
    cells->addLayout(name, 1);

    const auto caption = studioMonospacedFont(StudioTextStyle::caption);
    const auto caption2 = studioMonospacedFont(StudioTextStyle::caption2);
    // The five cells ask for 48 + 46 + 64 + 72 + 140 = 370 pixels, before spacing and margins. A
    // width changed here moves that column in every row alike.
    cells->addWidget(trailingCell(row.health, studioMonospacedFont(StudioTextStyle::caption, QFont::Bold), 48));
    cells->addWidget(trailingCell(row.temperature, caption, 46));
    cells->addWidget(trailingCell(row.readLatency, caption, 64));
    cells->addWidget(trailingCell(row.kernelErrors, caption2, 72));
    cells->addWidget(trailingCell(row.busOrLink, studioFont(StudioTextStyle::caption2), 140));
    return plate;
}

}  // namespace

FleetMatrixCard::FleetMatrixCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(16, new QWidget, parent),
      viewModel_(viewModel),
      heading_(historyCardHeading("tablecells.fill", {})),
      rows_(new QVBoxLayout) {
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(heading_);
    rows_->setSpacing(6);
    column->addLayout(rows_);
    // Both signals lead to the same full rebuild, since the language reaches the heading and the
    // cell texts.
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::languageChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    refresh();
}

void FleetMatrixCard::refresh() {
    const auto& reports = viewModel_.driveReports();
    heading_->setText(QString::fromStdString(vyra::vyraText("Side-by-Side Attached Drive Comparison Matrix",
                                                            "Bağlı Diskler Yan Yana Karşılaştırma Matrisi",
                                                            std::nullopt, viewModel_.language())));
    // The old rows must go first; otherwise each refresh would append the drives again below them.
    clearHistoryLayout(rows_);
    for (const auto& report : reports) {
        const auto row = fleetMatrixRow(report, viewModel_.shownDevicePath(report.id), viewModel_.language());
        rows_->addWidget(matrixRow(row));
    }
    setVisible(!reports.empty());
}

}  // namespace drevon::app
