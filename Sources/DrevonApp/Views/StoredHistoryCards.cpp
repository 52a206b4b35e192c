/*
 * Shows two cards of stored history, one of surface scans and one of health snapshots, each with a
 * heading, a clear button and one row per shown record. The constructors build the frame with
 * empty texts; refresh then writes the texts in the current language and rebuilds the rows, at
 * once and again whenever the history or the language changes. Presentation functions turn a
 * record into texts and colours, and the helpers here turn those into widgets. Clearing goes
 * through the view model, and the cards follow its signal.
 */
#include "DrevonApp/Views/StoredHistoryCards.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/HistoryCardParts.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/StoredHistoryPresentation.hpp"
#include "DrevonApp/Views/StudioDates.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbolLabel.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

using namespace std::chrono_literals;

// Least widths of the date columns; dateLabel may widen them, but never goes below them.
constexpr int savedScanDateWidth = 118;
constexpr int snapshotDateWidth = 126;

// Lays out the frame both cards share. The heading takes the spare width and so pushes the button
// to the right edge. The rows layout has no parent until it is added here, after which the content
// widget's column owns it. The column is returned so that a card can append something below the
// rows.
QVBoxLayout* cardColumn(QWidget* content, QWidget* heading, QWidget* button, QVBoxLayout* rows) {
    auto* header = new QHBoxLayout;
    header->addWidget(heading, 1);
    header->addWidget(button, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(header);
    rows->setSpacing(6);
    column->addLayout(rows);
    return column;
}

QHBoxLayout* rowLayout(QWidget* plate, int spacing) {
    auto* row = new QHBoxLayout(plate);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(spacing);
    return row;
}

// The column keeps its width from row to row, and widens for a language whose dates are longer than usual.
QLabel* dateLabel(std::chrono::system_clock::time_point date, int width, vyra::VyraLanguage language) {
    const auto font = studioMonospacedFont(StudioTextStyle::caption);
    auto* label = historyLabel(studioShortDateTime(date, language), font, vyra::VyraGlassTokens::textSecondary());
    // Measures one sample date late in December in the row's font and language, not the row's own
    // date, so rows of the same card come out equally wide.
    const auto longest = QFontMetrics(font).horizontalAdvance(QString::fromStdString(
        studioShortDateTime(std::chrono::sys_days{std::chrono::December / 28 / 2026} + 22h + 58min, language)));
    // A sample 130 wide gives max(118, 131) = 131 for a saved scan, while one of 100 leaves the
    // width at 118. The extra 1 is slack for the text.
    label->setFixedWidth(std::max(width, longest + 1));
    return label;
}

SmartLineLabel* lineLabel(const std::string& text, const QFont& font, const vyra::VyraColor& color) {
    auto* label = new SmartLineLabel(font, vyra::toQColor(color));
    label->setText(QString::fromStdString(text));
    return label;
}

QWidget* badBlockBadge(const TintedText& badge) {
    auto* capsule = new SmartPlate(std::nullopt);
    capsule->setColors(studioColor(badge.color, 0.2), Qt::transparent, 0);
    auto* inside = new QHBoxLayout(capsule);
    inside->setContentsMargins(7, 2, 7, 2);
    inside->addWidget(historyLabel(badge.text, studioMonospacedFont(StudioTextStyle::caption2, QFont::Bold), badge.color));
    // Keeps the capsule at the size of its text; otherwise the row could stretch it.
    capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return capsule;
}

// The texts and their colours come from savedScanRow, but the date is formatted from the record
// itself, because dateLabel also needs the language to find the column's width.
QWidget* savedScanRowWidget(const SurfaceScanRecord& record, vyra::VyraLanguage language) {
    const auto row = savedScanRow(record, language);
    auto* plate = historyRowPlate(0.035, 8);
    auto* parts = rowLayout(plate, 10);
    parts->addWidget(dateLabel(record.scannedAt, savedScanDateWidth, language), 0, Qt::AlignVCenter);
    auto* target = new QVBoxLayout;
    target->setSpacing(1);
    target->addWidget(lineLabel(row.target, studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(1)));
    target->addWidget(lineLabel(row.modeAndSize, vyra::vyraSystemFont(10, QFont::Normal),
                                vyra::VyraGlassTokens::textSecondary()));
    // The only part of the row with a stretch factor: it takes the spare width, which pushes the
    // figures and the badge to the right edge.
    parts->addLayout(target, 1);
    const auto digits = studioMonospacedFont(StudioTextStyle::caption);
    parts->addWidget(historyLabel(row.throughput, digits, vyra::VyraColor::white(0.9)), 0, Qt::AlignVCenter);
    parts->addWidget(historyLabel(row.tailLatency.text, digits, row.tailLatency.color), 0, Qt::AlignVCenter);
    parts->addWidget(badBlockBadge(row.badBlocks), 0, Qt::AlignVCenter);
    return plate;
}

QWidget* snapshotRowWidget(const HealthHistorySnapshot& snapshot, const std::string& devicePath,
                           vyra::VyraLanguage language) {
    const auto row = healthHistoryRow(snapshot, devicePath);
    auto* plate = historyRowPlate(0.035, 8);
    auto* parts = rowLayout(plate, 12);
    parts->addWidget(dateLabel(snapshot.recordedAt, snapshotDateWidth, language), 0, Qt::AlignVCenter);
    parts->addWidget(lineLabel(row.drive, studioFont(StudioTextStyle::caption, QFont::DemiBold), vyra::VyraColor::white(1)),
                     1, Qt::AlignVCenter);
    const auto digits = studioMonospacedFont(StudioTextStyle::caption);
    // Health, temperature, written amount and bad sectors may each be absent. A missing one adds
    // no widget, so the row closes up with no gap, and the figures of different rows need not line
    // up.
    if (row.health) {
        parts->addWidget(historyLabel(row.health->text, studioMonospacedFont(StudioTextStyle::caption, QFont::Bold),
                                      row.health->color));
    }
    if (row.temperature) parts->addWidget(historyLabel(row.temperature->text, digits, row.temperature->color));
    if (row.written) parts->addWidget(historyLabel(*row.written, digits, vyra::VyraGlassTokens::textSecondary()));
    if (row.badSectors) {
        parts->addWidget(historyLabel(row.badSectors->text, studioFont(StudioTextStyle::caption2, QFont::Bold),
                                      row.badSectors->color));
    }
    return plate;
}

}  // namespace

SavedScansCard::SavedScansCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(16, new QWidget, parent),
      viewModel_(viewModel),
      heading_(historyCardHeading("square.grid.3x3.topleft.filled", {})),
      clearButton_(new vyra::VyraButton({}, vyra::VyraGlassButtonStyle{.isActive = false})),
      rows_(new QVBoxLayout) {
    // The base class already holds the new content widget, so content() can be used here. This
    // must come before the first refresh, which fills the rows layout placed by this call.
    cardColumn(content(), heading_, clearButton_, rows_);
    // Only asks the view model to clear its records; the rows on screen are not touched here but
    // in refresh, when historyChanged arrives.
    connect(clearButton_, &QAbstractButton::clicked, &viewModel_, [this] { viewModel_.clearSurfaceScanHistory(); });
    // Both signals lead to a full refresh, since row texts depend on the language as much as on
    // the records.
    for (const auto signal : {&RedidIvuzuvViewModel::historyChanged, &RedidIvuzuvViewModel::languageChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    refresh();
}

void SavedScansCard::refresh() {
    const auto& records = viewModel_.surfaceScanRecords();
    const auto language = viewModel_.language();
    // Counts the stored records, whereas the rows come from shownSavedScans, so the number in the
    // heading need not equal the number of rows.
    heading_->setText(QString::fromStdString(vyra::vyraText(
        fmt::format("Saved Surface Scan History ({})", records.size()),
        fmt::format("Kayıtlı Yüzey Tarama Geçmişi ({})", records.size()), std::nullopt, language)));
    clearButton_->setText(
        QString::fromStdString(vyra::vyraText("Clear Scans", "Taramaları Temizle", std::nullopt, language)));
    // The old rows must go first, or each refresh would add the new ones below them.
    clearHistoryLayout(rows_);
    for (const auto& record : shownSavedScans(records)) rows_->addWidget(savedScanRowWidget(record, language));
    // Without records the whole card disappears, unlike the health card, which stays and explains
    // itself.
    setVisible(!records.empty());
}

// Each row is added as a single widget, so the layout's item count is the number of rows.
int SavedScansCard::shownRowCount() const { return rows_->count(); }

HealthHistoryCard::HealthHistoryCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(16, new QWidget, parent),
      viewModel_(viewModel),
      heading_(historyCardHeading("chart.xyaxis.line", {})),
      clearButton_(new vyra::VyraButton({}, vyra::VyraGlassButtonStyle{.isActive = false})),
      emptyText_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary())),
      rows_(new QVBoxLayout) {
    emptyText_->setWordWrap(true);
    // Puts the explanation below the rows layout in the same column; as refresh shows it only when
    // there are no snapshots, the two do not appear together.
    cardColumn(content(), heading_, clearButton_, rows_)->addWidget(emptyText_);
    connect(clearButton_, &QAbstractButton::clicked, &viewModel_, [this] { viewModel_.clearHistory(); });
    for (const auto signal : {&RedidIvuzuvViewModel::historyChanged, &RedidIvuzuvViewModel::languageChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    refresh();
}

void HealthHistoryCard::refresh() {
    const auto& snapshots = viewModel_.historySnapshots();
    const auto language = viewModel_.language();
    heading_->setText(QString::fromStdString(vyra::vyraText(
        fmt::format("Health & Temperature Trend History ({})", snapshots.size()),
        fmt::format("Sağlık ve Sıcaklık Geçmişi ({})", snapshots.size()), std::nullopt, language)));
    clearButton_->setText(
        QString::fromStdString(vyra::vyraText("Clear History", "Geçmişi Temizle", std::nullopt, language)));
    // With no snapshots there is nothing to clear, so the button gives way and the explanatory
    // text is shown in its place further down.
    clearButton_->setVisible(!snapshots.empty());
    emptyText_->setText(QString::fromStdString(vyra::vyraText(
        "Health snapshots are recorded automatically whenever you inspect drives so you can track wear rate and "
        "sudden bad-sector spikes.",
        "Diskleri taradıkça sağlık ve sıcaklık örnekleri otomatik kaydedilir; böylece aşınma hızı ve ani bozuk "
        "sektör artışları izlenir.",
        std::nullopt, language)));
    emptyText_->setVisible(snapshots.empty());
    clearHistoryLayout(rows_);
    for (const auto& snapshot : shownHealthSnapshots(snapshots)) {
        // The snapshot is matched to a device path by its disk ID at each refresh, so the path
        // shown is the one the view model gives now.
        rows_->addWidget(snapshotRowWidget(snapshot, viewModel_.shownDevicePath(snapshot.diskID), language));
    }
}

// Counts rows only: the explanatory text sits in the outer column, so an empty history gives 0.
int HealthHistoryCard::shownRowCount() const { return rows_->count(); }

}  // namespace drevon::app
