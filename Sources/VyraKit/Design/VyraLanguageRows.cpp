/*
 * Turns a language state into rows for the controls to display, and carries out the choice of a
 * row. The rows are plain values computed from the state passed in, so a control asks for them
 * again to see a change.
 */
#include "VyraKit/Design/VyraLanguageRows.hpp"

#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {

VyraLanguageListState VyraLanguageListState::now(VyraLanguage language) {
    return {language, VyraLanguage::isFollowingSystem(), VyraLanguage::systemResolved()};
}

std::string vyraSystemLanguageLabel(VyraLanguage language, VyraLanguage systemLanguage) {
    return vyraText("System Language", "Sistem Dili", std::nullopt, language) + " (" +
           std::string(systemLanguage.nativeName()) + ")";
}

std::vector<VyraLanguageRow> vyraLanguageRows(const VyraLanguageListState& state) {
    std::vector<VyraLanguageRow> rows;
    // One more than the languages, for the system row.
    rows.reserve(VyraLanguage::caseCount + 1);
    rows.push_back({VyraLanguageSelection::system(), vyraSystemLanguageLabel(state.language, state.systemLanguage),
                    state.isFollowingSystem});
    for (const auto language : VyraLanguage::sortedCases()) {
        // While the system is followed, the language in effect stays unchecked even though it
        // equals state.language; otherwise two rows would be checked.
        rows.push_back({VyraLanguageSelection::explicitLanguage(language), language.displayName(),
                        !state.isFollowingSystem && language == state.language});
    }
    return rows;
}

void vyraChooseLanguage(const VyraLanguageSelection& selection, const std::function<void(VyraLanguage)>& onSelect) {
    if (const auto language = selection.language()) {
        // The language is made current first, so the owner's callback already finds it in place.
        VyraLanguage::setCurrent(*language);
        onSelect(*language);
        return;
    }
    // The system's language is taken again at the moment of the choice.
    VyraLanguage::applyFollowSystem([&] { onSelect(VyraLanguage::systemResolved()); });
}

}  // namespace vyra
