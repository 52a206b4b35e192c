/*
 * Prepares texts for Qt menus, where a single "&" makes the next letter the mnemonic.
 */
#include "VyraKit/Design/VyraMenuText.hpp"

namespace vyra {

QString vyraMenuText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace('&', "&&");
}

QString vyraMenuBarTitle(std::string_view text, QString& taken) {
    const auto shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString title;
    bool marked = false;
    for (const auto letter : shown) {
        // Digits and spaces are passed over, and after the first mark the rest is only copied.
        if (!marked && letter.isLetter() && !taken.contains(letter.toLower())) {
            taken.append(letter.toLower());
            title.append(u'&');
            marked = true;
        }
        title.append(letter);
        // Doubled after the mnemonic's own "&", which stays single.
        if (letter == u'&') title.append(u'&');
    }
    return title;
}

}  // namespace vyra
