#pragma once
// The two ways a studio view picks its words: a text of its own, looked up through the kit in the interface
// language, and a text a record carries in both languages; and a text as a Qt string.

#include <QString>

#include <string>
#include <string_view>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

// The view's own text in `language`, through the kit's lookup (its language packs and overrides).
std::string studioText(std::string_view en, std::string_view tr, vyra::VyraLanguage language);

// A record's own text: its Turkish field in Turkish, its English field in every other language.
const std::string& recordText(const std::string& en, const std::string& tr, vyra::VyraLanguage language);

inline QString qtText(const std::string& text) { return QString::fromStdString(text); }

// A tooltip shown as the text it is: Qt takes a tooltip that looks like markup ("<b>Disk</b>") for rich text.
QString plainToolTip(const std::string& text);

// The view's own texts in `language` as Qt strings: `const auto text = qtTexts(language); text("Refresh", "Yenile")`.
inline auto qtTexts(vyra::VyraLanguage language) {
    return [language](std::string_view en, std::string_view tr) { return qtText(studioText(en, tr, language)); };
}

}  // namespace drevon::app
