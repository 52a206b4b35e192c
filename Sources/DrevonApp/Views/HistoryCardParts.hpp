#pragma once
// The pieces the history and settings tabs' cards share: their two heading fonts, the symbol-and-text heading of
// the list cards, a card's content, a coloured dot, the faint plate of a list row, a plain-text label in a colour,
// and emptying a list before it is rebuilt.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <string>

#include "VyraKit/Design/VyraColor.hpp"

class QLabel;
class QLayout;

namespace vyra {
class VyraSymbolLabel;
}

namespace drevon::app {

class SmartPlate;

QFont historyHeadlineFont();
QFont historyTitleFont();
// The white headline with its symbol that opens the matrix, chart and list cards.
vyra::VyraSymbolLabel* historyCardHeading(const std::string& symbol, const QString& text);
// The title and its secondary description that open the audit and export cards.
class HistoryTitleBlock : public QWidget {
public:
    explicit HistoryTitleBlock(int spacing, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& description);

private:
    QLabel* title_;
    QLabel* description_;
};
// A widget holding the layout with no margins, for a card's content.
QWidget* historyCardContent(QLayout* layout);
// A list row's background: white at a low opacity in a rounded rectangle.
SmartPlate* historyRowPlate(double opacity, double cornerRadius);
// Outside text is always plain text.
QLabel* historyLabel(const std::string& text, const QFont& font, const vyra::VyraColor& color);
// Deletes every widget and nested layout the layout holds.
void clearHistoryLayout(QLayout* layout);

}  // namespace drevon::app
