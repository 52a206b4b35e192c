/*
 * Picks the English or Turkish text for a language; untranslated text stays `en` in each of them.
 */
#include "VyraKit/Localization/BilingualCaseError.hpp"

#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {

std::string BilingualText::localized() const { return in(VyraLanguage::current()); }

std::string BilingualText::in(VyraLanguage language) const {
    if (!translated) return en;
    return vyraText(en, tr, std::nullopt, language);
}

}  // namespace vyra
