#pragma once
// The compact language control of a header bar: a glass capsule with a globe and the short code of the language
// in effect, opening a menu of the system entry and every interface language, the one in effect checked. The
// owner passes the language in effect and makes the button anew after a change.

#include <functional>

#include "VyraKit/Design/VyraCapsuleButton.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QMenu;

namespace vyra {

class VyraLanguagePickerState;

class VyraLanguageMenuButton : public VyraCapsuleButton {
public:
    VyraLanguageMenuButton(VyraLanguage language, std::function<void(VyraLanguage)> onSelect,
                           QWidget* parent = nullptr);
    // Writes the chosen language into `selection`.
    VyraLanguageMenuButton(VyraLanguage& selection, QWidget* parent = nullptr);

    VyraLanguage language() const { return language_; }
    // The drop-down menu, filled afresh each time it opens.
    QMenu* languageMenu() const { return menu_; }

private:
    void fillMenu();

    VyraLanguage language_;
    std::function<void(VyraLanguage)> onSelect_;
    VyraLanguagePickerState* uiState_;
    QMenu* menu_;
};

}  // namespace vyra
