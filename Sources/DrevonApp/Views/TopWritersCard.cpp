/*
 * Shows the top disk writers as a column of header, rows and notes. The constructor builds the
 * fixed frame without any language-dependent text; present() then supplies the texts, rows and
 * notes, and has to be called before the card shows anything useful. It rebuilds the rows and
 * notes from scratch, but only when the presented values differ from the last ones. The refresh
 * button does not touch the list itself: it asks the view model for new data, which reaches the
 * card through another call of present().
 */
#include "DrevonApp/Views/TopWritersCard.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "DrevonApp/Views/TintedBadge.hpp"
#include "DrevonApp/Views/TopWritersPresentation.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// Builds one row from texts and colours that are already final. The plate is returned without a
// parent; adding it to the rows' layout gives it one.
QWidget* writerRow(const TopWriterRow& writer) {
    auto* plate = new SmartPlate(8);
    plate->setColors(vyra::toQColor(vyra::VyraColor::white(0.04)), Qt::transparent, 0);
    auto* row = new QHBoxLayout(plate);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    row->addWidget(new SmartSymbolView(writer.symbol, QFontMetricsF(studioFont(StudioTextStyle::caption2)).height(),
                                       vyra::toQColor(writer.symbolColor)),
                   0, Qt::AlignVCenter);
    // Only the process name gives way when the row is narrow.
    auto* name = new SmartLineLabel(studioFont(StudioTextStyle::caption, QFont::DemiBold), Qt::white);
    name->setText(QString::fromStdString(writer.name));
    row->addWidget(name, 0, Qt::AlignVCenter);
    // The tag exists only for a writer that writes on behalf of others; other rows have no
    // placeholder for it.
    if (writer.forOthersTag) {
        auto* tag = new TintedBadge(QString::fromStdString(*writer.forOthersTag),
                                    {.font = studioFont(StudioTextStyle::caption2, QFont::Bold),
                                     .tint = SmartVisualStyle::secondaryAccent(),
                                     .fillOpacity = 0.18,
                                     .horizontalPadding = 6,
                                     .verticalPadding = 1,
                                     .symbol = {}});
        // Overrides the badge's own policy, which lets it shrink and elide its text. With a fixed
        // size the tag stays whole and the process name shortens instead.
        tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(tag, 0, Qt::AlignVCenter);
    }
    auto* pid = telemetryLabel(vyra::vyraMonospacedFont(10, QFont::Normal),
                               vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    pid->setText(QString::fromStdString(writer.pidText));
    row->addWidget(pid, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so name, tag and PID stay at the left and the byte
    // figures line up at the right edge.
    row->addStretch(1);
    auto* written =
        telemetryLabel(studioFont(StudioTextStyle::caption, QFont::Bold), vyra::toQColor(writer.writtenColor));
    written->setText(QString::fromStdString(writer.writtenText));
    row->addWidget(written, 0, Qt::AlignVCenter);
    auto* read =
        telemetryLabel(studioFont(StudioTextStyle::caption2), vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    read->setText(QString::fromStdString(writer.readText));
    row->addWidget(read, 0, Qt::AlignVCenter);
    return plate;
}

}  // namespace

TopWritersCard::TopWritersCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(14, new QWidget, parent) {
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    title_ = new TelemetryCardTitle("flame.circle.fill");
    header->addWidget(title_, 1);
    // Created without text because its label depends on the language, which arrives with
    // present().
    refresh_ = new vyra::VyraButton("", vyra::VyraGlassButtonStyle{.isActive = false});
    refresh_->setSymbol("arrow.clockwise");
    refresh_->setLabelFont(studioFont(StudioTextStyle::caption2, QFont::Bold));
    // The view model is captured by reference and must outlive the card. With the card as context
    // object, the connection ends when the card is destroyed.
    connect(refresh_, &QAbstractButton::clicked, this, [&viewModel] { viewModel.refreshDiskWriters(); });
    header->addWidget(refresh_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    // Rows and notes each get a container of their own, so that present() can empty one without
    // disturbing the header or the other.
    rows_ = new QWidget;
    auto* rows = new QVBoxLayout(rows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(5);
    column->addWidget(rows_);
    othersBytesNotes_ = new QWidget;
    auto* notes = new QVBoxLayout(othersBytesNotes_);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(4);
    column->addWidget(othersBytesNotes_);
    ownProcessesNote_ = telemetryLabel(studioFont(StudioTextStyle::caption2),
                                       vyra::toQColor(vyra::VyraGlassTokens::textSecondary()), true);
    // The name lets the label be found with findChild(), as the card has no accessor for it.
    ownProcessesNote_->setObjectName(QStringLiteral("ownProcessesNote"));
    column->addWidget(ownProcessesNote_);
}

// Rows and notes are derived before the check for changes, since the notes are part of what is
// compared. The widgets are replaced only after that check.
void TopWritersCard::present(const std::vector<ProcessDiskIOItem>& writers,
                             const std::vector<DiskIOProcessInspector::OthersWritesDiscarded>& othersWritesDiscarded,
                             bool ownProcessesOnly, vyra::VyraLanguage language) {
    const auto rows = topWriterRows(writers, language);
    // Made from the shown rows, not from all writers, so the explanation of the tag appears only
    // when a tagged row is on screen.
    auto notes = othersBytesNotes(rows, othersWritesDiscarded, language);
    // The finished note texts stand in for the discarded writes they come from, so a change there
    // that leaves the wording the same does not count. The language is included because every text
    // depends on it. The notes are copied into the compared value, as they are still needed below.
    if (!presented_.changesTo({writers, notes, ownProcessesOnly, language})) return;
    // The text is set even while the note is hidden; only the visibility depends on the flag.
    ownProcessesNote_->setVisible(ownProcessesOnly);
    ownProcessesNote_->setText(QString::fromStdString(ownProcessesOnlyNote(language)));
    title_->setText(topWritersTitle(language));
    refresh_->setText(QString::fromStdString(studioText("Refresh", "Yenile", language)));
    // The old rows have to go first, or the new ones would be appended below them.
    clearLayout(rows_->layout());
    for (const auto& writer : rows) rows_->layout()->addWidget(writerRow(writer));
    clearLayout(othersBytesNotes_->layout());
    // An empty container is hidden so that the column does not add its spacing of 10 around it.
    othersBytesNotes_->setVisible(!notes.empty());
    for (const auto& note : notes) {
        // These labels wrap, since a note is a full sentence or more and would otherwise widen the
        // card.
        auto* label = telemetryLabel(studioFont(StudioTextStyle::caption2),
                                     vyra::toQColor(vyra::VyraGlassTokens::textSecondary()), true);
        label->setText(QString::fromStdString(note));
        othersBytesNotes_->layout()->addWidget(label);
    }
}

}  // namespace drevon::app
