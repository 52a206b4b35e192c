/*
 * Puts a symbol and a plain-text label in a row on a faint plate. The constructor fixes the look,
 * and afterwards only the text changes, which the label itself stores.
 */
#include "DrevonApp/Views/MetaChip.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"

namespace drevon::app {

MetaChip::MetaChip(const std::string& symbol, const QString& text, QWidget* parent)
    : SmartPlate(std::nullopt, parent), label_(new QLabel(this)) {
    // White at alpha 15 of 255, about 6 %, with a transparent border of width 0.
    setColors(QColor(255, 255, 255, 15), Qt::transparent, 0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 3, 7, 3);
    row->setSpacing(4);
    row->addWidget(new SmartSymbolView(symbol, 10, studioColor(SmartVisualStyle::accent()), this), 0,
                   Qt::AlignVCenter);
    // Outside text (models, firmware, bridge names) is never read as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(studioFont(StudioTextStyle::caption2, QFont::Medium));
    // Changes a copy of the palette and sets it back, so every colour but the text's stays as it
    // was.
    auto palette = label_->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.86));
    label_->setPalette(palette);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    setText(text);
    // Keeps the chip at its content's size, so a wider layout cannot stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MetaChip::setText(const QString& text) { label_->setText(text); }

QString MetaChip::text() const { return label_->text(); }

}  // namespace drevon::app
