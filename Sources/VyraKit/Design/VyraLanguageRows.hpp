#pragma once
// What every language control lists, apart from how it shows it: the system entry, then the 37 languages by
// English name, with the check mark on exactly one of them; and what choosing an entry does.

#include <functional>
#include <string>
#include <vector>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

struct VyraLanguageRow {
    VyraLanguageSelection selection;
    std::string title;
    bool isChecked = false;
};

// The situation a language list is drawn for.
struct VyraLanguageListState {
    VyraLanguage language;       // the language in effect, also the language of the texts
    bool isFollowingSystem = false;
    VyraLanguage systemLanguage;  // VyraLanguage::systemResolved()

    // The stored preference and the system's language as they are now.
    static VyraLanguageListState now(VyraLanguage language);
};

// "System Language (Deutsch)", in `language`.
std::string vyraSystemLanguageLabel(VyraLanguage language, VyraLanguage systemLanguage);

// The system row, then every language of VyraLanguage::sortedCases() under its display name. The system row is
// checked while the system is followed, otherwise the row of the language in effect.
std::vector<VyraLanguageRow> vyraLanguageRows(const VyraLanguageListState& state);

// Carries out a choice. The system entry stores "system" and hands the system's language to `onSelect` while
// storing is suppressed, so an owner answering with VyraLanguage::setCurrent keeps "system" stored. A language
// is made current (stored and announced), then handed to `onSelect`.
void vyraChooseLanguage(const VyraLanguageSelection& selection, const std::function<void(VyraLanguage)>& onSelect);

}  // namespace vyra
