#pragma once
// The pieces the telemetry cards are built from: plain-text labels in one colour, the card title with its symbol,
// a row of meta chips that wraps when the card is narrow, and emptying a layout whose items a card rebuilds.

#include <QColor>
#include <QFont>
#include <QWidget>

#include <string>
#include <vector>

#include "DrevonApp/Views/TelemetryPresentation.hpp"

class QLabel;
class QLayout;

namespace drevon::app {

class SmartSymbolView;

// Outside text is never read as markup. A wrapping label breaks at words and grows in height instead of width.
QLabel* telemetryLabel(const QFont& font, QColor color, bool wraps = false);
void setLabelColor(QLabel* label, QColor color);

// The subheadline title of a card, bold and white, after its symbol; it wraps when the header is narrow.
class TelemetryCardTitle : public QWidget {
public:
    TelemetryCardTitle(const std::string& symbol, QWidget* parent = nullptr);

    void setText(const std::string& text);
    QString text() const;

private:
    QLabel* label_;
};

// Deletes every item of the layout and the widgets they hold.
void clearLayout(QLayout* layout);

// Meta chips in a flow that wraps onto a new line, `spacing` apart.
QWidget* metaChipFlow(double spacing);
void fillMetaChipFlow(QWidget* flow, const std::vector<TelemetryChip>& chips);

}  // namespace drevon::app
