/*
 * Draws a plain-text label on a plate tinted with the label's own colour. setContent changes text
 * and colour together and remembers the colour, which lets shows compare both.
 */
#include "DrevonApp/Views/IntegrityCapsule.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "DrevonApp/Views/StudioTextStyle.hpp"

namespace drevon::app {

IntegrityCapsule::IntegrityCapsule(QFont font, QMargins padding, double fillOpacity, QWidget* parent)
    : SmartPlate(std::nullopt, parent), label_(new QLabel(this)), fillOpacity_(fillOpacity) {
    // Markup characters in the text appear literally.
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(font);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->addWidget(label_);
    // Keeps a surrounding layout from stretching the plate beyond its text and padding.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IntegrityCapsule::setContent(const QString& text, const vyra::VyraColor& color) {
    color_ = color;
    label_->setText(text);
    auto palette = label_->palette();
    palette.setColor(QPalette::WindowText, studioColor(color));
    label_->setPalette(palette);
    setColors(studioColor(color, fillOpacity_), Qt::transparent, 0);
}

QString IntegrityCapsule::text() const { return label_->text(); }

// Before the first setContent no colour is stored, so this is false whatever is asked.
bool IntegrityCapsule::shows(const QString& text, const vyra::VyraColor& color) const {
    return color_ == color && label_->text() == text;
}

}  // namespace drevon::app
