#include "VyraKit/Design/VyraGlassInputField.hpp"

#include <QLineEdit>

#include <fmt/format.h>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace vyra {

void vyraGlassInputField(QLineEdit* field, double cornerRadius, double horizontalPadding, double verticalPadding) {
    field->setFrame(false);
    field->setFont(vyraSystemFont(12.5, QFont::Normal));
    // A style sheet border is drawn inside the widget's edge, as the hairline should be. A disabled field's text
    // is muted, as the desktop dims it.
    field->setStyleSheet(QString::fromStdString(fmt::format(
        "QLineEdit {{ color: {}; background-color: {}; border: 1px solid {}; border-radius: {}px; "
        "padding: {}px {}px; }} QLineEdit:disabled {{ color: {}; }}",
        toCssColor(VyraGlassTokens::textPrimary()), toCssColor(VyraGlassTokens::surface2()),
        toCssColor(VyraGlassTokens::borderSubtle()), cornerRadius, std::max(0.0, verticalPadding - 1),
        std::max(0.0, horizontalPadding - 1), toCssColor(VyraGlassTokens::textMuted()))));
}

}  // namespace vyra
