#pragma once
// Whether the interface follows the system language, as the language controls show it: read from the stored
// preference when a control is made and each time it is shown, and set by the control's own choices. It does not
// listen for language changes. Main thread only.

#include <QObject>

#include <functional>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

class VyraLanguagePickerState : public QObject {
    Q_OBJECT

public:
    explicit VyraLanguagePickerState(QObject* parent = nullptr);

    bool isFollowingSystem() const { return isFollowingSystem_; }
    // Reads the stored preference again; announces a change only when there is one.
    void syncFromDefaults();
    // Carries out a choice of a control (see vyraChooseLanguage) and shows it at once.
    void choose(const VyraLanguageSelection& selection, const std::function<void(VyraLanguage)>& onSelect);

signals:
    void followingSystemChanged(bool isFollowingSystem);

private:
    void setFollowingSystem(bool value);

    bool isFollowingSystem_;
};

}  // namespace vyra
