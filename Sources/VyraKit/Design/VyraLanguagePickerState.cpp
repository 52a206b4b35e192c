#include "VyraKit/Design/VyraLanguagePickerState.hpp"

#include "VyraKit/Design/VyraLanguageRows.hpp"

namespace vyra {

VyraLanguagePickerState::VyraLanguagePickerState(QObject* parent)
    : QObject(parent), isFollowingSystem_(VyraLanguage::isFollowingSystem()) {}

void VyraLanguagePickerState::syncFromDefaults() { setFollowingSystem(VyraLanguage::isFollowingSystem()); }

void VyraLanguagePickerState::choose(const VyraLanguageSelection& selection,
                                     const std::function<void(VyraLanguage)>& onSelect) {
    // Following the system shows before the owner hears of it; a language shows after it is stored.
    if (selection.isSystem()) setFollowingSystem(true);
    vyraChooseLanguage(selection, [&](VyraLanguage language) {
        if (!selection.isSystem()) setFollowingSystem(false);
        onSelect(language);
    });
}

void VyraLanguagePickerState::setFollowingSystem(bool value) {
    if (value == isFollowingSystem_) return;
    isFollowingSystem_ = value;
    emit followingSystemChanged(value);
}

}  // namespace vyra
