#pragma once
// The studio window's header: the program's mark, name and version badge, the fleet health chip, and the report,
// audit, refresh and language controls. Follows the view model.

#include "DrevonApp/Views/SmartPlate.hpp"

class QHBoxLayout;

namespace vyra {
class VyraButton;
class VyraLanguageMenuButton;
}

namespace drevon::app {

class RedidIvuzuvViewModel;
class SmartLineLabel;
class SmartSpinner;

class StudioHeaderBar : public QWidget {
public:
    explicit StudioHeaderBar(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    vyra::VyraButton* reportButton() const { return report_; }
    vyra::VyraButton* auditButton() const { return audit_; }
    vyra::VyraButton* refreshButton() const { return refresh_; }
    QWidget* healthChip() const { return chip_; }
    // Made anew with each change of the language.
    vyra::VyraLanguageMenuButton* languageMenu() const { return languageMenu_; }

private:
    void refresh();
    // The version badge and the language menu take the language when they are made.
    void rebuildLanguageControls();

    RedidIvuzuvViewModel& viewModel_;
    QHBoxLayout* identity_;
    QWidget* versionBadge_ = nullptr;
    SmartPlate* chip_;
    SmartPlate* chipDot_;
    SmartLineLabel* chipHealth_;
    SmartLineLabel* chipTemperature_;
    QHBoxLayout* actions_;
    vyra::VyraButton* report_;
    vyra::VyraButton* audit_;
    SmartSpinner* auditSpinner_;
    vyra::VyraButton* refresh_;
    SmartSpinner* refreshSpinner_;
    vyra::VyraLanguageMenuButton* languageMenu_ = nullptr;
};

}  // namespace drevon::app
