/*
 * Picks a text by interface language and keeps tooltips plain.
 */
#include "DrevonApp/Views/StudioText.hpp"

#include <QTextDocument>

#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

std::string studioText(std::string_view en, std::string_view tr, vyra::VyraLanguage language) {
    return vyra::vyraText(en, tr, std::nullopt, language);
}

QString plainToolTip(const std::string& text) { return Qt::convertFromPlainText(qtText(text), Qt::WhiteSpaceNoWrap); }

// Returns a reference to one of its two arguments, so both strings must outlive the use of the
// result.
const std::string& recordText(const std::string& en, const std::string& tr, vyra::VyraLanguage language) {
    return language == vyra::VyraLanguage::tr ? tr : en;
}

}  // namespace drevon::app
