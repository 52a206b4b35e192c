/*
 * Builds the small widgets and fonts the cards are assembled from. The builders pass no parent, so
 * whoever calls them has to put the result in a layout or under a parent, which then owns it.
 * clearHistoryLayout is the counterpart: it destroys what was placed, so the same layout can be
 * filled again.
 */
#include "DrevonApp/Views/HistoryCardParts.hpp"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbolLabel.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

QFont historyHeadlineFont() { return vyra::vyraSystemFont(13, QFont::Bold); }

QFont historyTitleFont() { return vyra::vyraSystemFont(15, QFont::Bold); }

vyra::VyraSymbolLabel* historyCardHeading(const std::string& symbol, const QString& text) {
    return new vyra::VyraSymbolLabel(symbol, text, historyHeadlineFont(), Qt::white);
}

HistoryTitleBlock::HistoryTitleBlock(int spacing, QWidget* parent)
    : QWidget(parent),
      title_(vyra::vyraTextLabel({}, historyTitleFont(), vyra::VyraColor::white(1))),
      description_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    title_->setWordWrap(true);
    description_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(description_);
}

void HistoryTitleBlock::setTexts(const QString& title, const QString& description) {
    title_->setText(title);
    description_->setText(description);
}

// The layout must not belong to another widget yet. The new widget takes ownership of it, and Qt
// reparents the widgets already inside.
QWidget* historyCardContent(QLayout* layout) {
    auto* content = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    content->setLayout(layout);
    return content;
}

SmartPlate* historyRowPlate(double opacity, double cornerRadius) {
    auto* plate = new SmartPlate(cornerRadius);
    plate->setColors(studioColor(vyra::VyraColor::white(1), opacity), Qt::transparent, 0);
    return plate;
}

QLabel* historyLabel(const std::string& text, const QFont& font, const vyra::VyraColor& color) {
    return vyra::vyraTextLabel(QString::fromStdString(text), font, color);
}

// Widgets are deleted at once, not later through the event loop, so pointers the caller keeps to
// old rows dangle afterwards. The layout itself survives and is left empty.
void clearHistoryLayout(QLayout* layout) {
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget()) delete widget;
        // A nested layout is its own item: it is emptied first, then freed by the delete below.
        if (auto* nested = item->layout()) clearHistoryLayout(nested);
        delete item;
    }
}

}  // namespace drevon::app
