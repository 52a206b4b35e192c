/*
 * Builds the small widgets that telemetry cards share. Each text goes through telemetryLabel(),
 * which fixes plain text, font and colour in one place, and the card title combines such a label
 * with a symbol. A chip flow is made empty by metaChipFlow() and filled later by
 * fillMetaChipFlow(), which can be called again because it empties the layout first.
 */
#include "DrevonApp/Views/TelemetryCardParts.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>

#include "DrevonApp/Views/MetaChip.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraFlowLayout.hpp"
#include "VyraKit/Design/VyraLineMetrics.hpp"
#include "VyraKit/Design/VyraWrappingLabel.hpp"

namespace drevon::app {

QLabel* telemetryLabel(const QFont& font, QColor color, bool wraps) {
    auto* label = wraps ? new vyra::VyraWrappingLabel : new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    vyra::vyraKeepAccentRoom(*label);
    setLabelColor(label, color);
    return label;
}

// Changes only the text role of the label's own palette, so its other palette colours stay as they
// were.
void setLabelColor(QLabel* label, QColor color) {
    auto palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

TelemetryCardTitle::TelemetryCardTitle(const std::string& symbol, QWidget* parent) : QWidget(parent) {
    const auto font = studioFont(StudioTextStyle::subheadline, QFont::Bold);
    label_ = telemetryLabel(font, Qt::white, true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Aligned to the top so that the symbol stays beside the first line when the title wraps.
    row->addWidget(new SmartSymbolView(symbol, QFontMetricsF(font).height(), Qt::white), 0, Qt::AlignTop);
    row->addWidget(label_, 1);
}

void TelemetryCardTitle::setText(const std::string& text) {
    label_->setText(QString::fromStdString(text));
}

QString TelemetryCardTitle::text() const {
    return label_->text();
}

void clearLayout(QLayout* layout) {
    // takeAt() returns null once the layout is empty, which ends the loop. A layout item does not
    // own its widget, so both are deleted, the widget first because it is reached through the
    // item.
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QWidget* metaChipFlow(double spacing) {
    auto* flow = new QWidget;
    new vyra::VyraFlowLayout(spacing, spacing, flow);
    flow->layout()->setContentsMargins(0, 0, 0, 0);
    return flow;
}

void fillMetaChipFlow(QWidget* flow, const std::vector<TelemetryChip>& chips) {
    // The flow must already have a layout, as one from metaChipFlow() does.
    clearLayout(flow->layout());
    for (const auto& chip : chips)
        flow->layout()->addWidget(new MetaChip(chip.symbol, QString::fromStdString(chip.text)));
}

}  // namespace drevon::app
