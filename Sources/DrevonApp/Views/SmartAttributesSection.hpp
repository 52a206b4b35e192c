#pragma once
// The S.M.A.R.T. attribute inspector: a heading with the number of attributes shown, a search field and a
// warnings-only switch bound to the view model's filter, then one row per filtered attribute or a text saying why
// there is none. The search field keeps its focus and cursor while the list below it is rebuilt.

#include <QWidget>

#include <vector>

#include "DrevonApp/Views/PresentedValue.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLineEdit;

namespace drevon::app {

class RedidIvuzuvViewModel;
class SectionSlot;
class SmartLineLabel;
class SmartSwitch;

class SmartAttributesSection : public QWidget {
public:
    explicit SmartAttributesSection(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    SmartSwitch* warningsOnlySwitch() const { return warningsOnly_; }

private:
    // What the rows below the heading are built from.
    struct ShownRows {
        std::vector<SmartAttributeItem> attributes;
        bool driveHasAttributes = false;
        vyra::VyraLanguage language;

        bool operator==(const ShownRows&) const = default;
    };

    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    QWidget* headingSymbol_;
    SmartLineLabel* heading_;
    QLineEdit* search_;
    SmartSwitch* warningsOnly_;
    SectionSlot* rows_;
    PresentedValue<ShownRows> shownRows_;
};

}  // namespace drevon::app
