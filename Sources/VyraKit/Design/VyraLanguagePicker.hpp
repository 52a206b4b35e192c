#pragma once
// The language control of a settings form: a title and a pop-up list of the system entry and every interface
// language, showing the system entry while the system is followed, else the language in effect. Untitled, the
// pop-up is held between 190 and 260 points wide.

#include <QWidget>

#include <functional>
#include <optional>

#include "VyraKit/Localization/VyraLanguage.hpp"

class QComboBox;
class QLabel;

namespace vyra {

class VyraLanguagePickerState;

class VyraLanguagePicker : public QWidget {
public:
    // Without a title, "Language" in `language`.
    VyraLanguagePicker(std::optional<QString> title, VyraLanguage language, bool showTitle,
                       std::function<void(VyraLanguage)> onSelect, QWidget* parent = nullptr);
    // Writes the chosen language into `selection`.
    VyraLanguagePicker(std::optional<QString> title, VyraLanguage& selection, bool showTitle,
                       QWidget* parent = nullptr);

    QComboBox* popUp() const { return popUp_; }
    QLabel* titleLabel() const { return title_; }
    // The entry the pop-up shows.
    VyraLanguageSelection selection() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSelection();
    void choose(int index);

    VyraLanguage language_;
    std::function<void(VyraLanguage)> onSelect_;
    VyraLanguagePickerState* uiState_;
    QLabel* title_;
    QComboBox* popUp_;
};

}  // namespace vyra
