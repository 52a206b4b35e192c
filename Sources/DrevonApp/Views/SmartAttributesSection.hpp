#pragma once
// The S.M.A.R.T. attribute inspector: a heading with the number of attributes shown, a search field and a
// warnings-only switch bound to the view model's filter, then one row per filtered attribute or a text saying why
// there is none. The search field keeps its focus and cursor while the list below it is rebuilt.

#include <QWidget>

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
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    QWidget* headingSymbol_;
    SmartLineLabel* heading_;
    QLineEdit* search_;
    SmartSwitch* warningsOnly_;
    SectionSlot* rows_;
};

}  // namespace drevon::app
