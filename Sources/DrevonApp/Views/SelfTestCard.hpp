#pragma once
// The integrity tab's self-test card: starts the short or extended staged self-test of the selected drive, shows
// the stage that runs, and then the newest report with one line per stage.

#include "DrevonApp/Views/IntegrityTestCard.hpp"

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class IntegrityStatusSlot;
class RedidIvuzuvViewModel;
class SelfTestReportPanel;

class SelfTestCard : public IntegrityTestCard {
public:
    explicit SelfTestCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    vyra::VyraButton* shortButton() const { return short_; }
    vyra::VyraButton* extendedButton() const { return extended_; }
    vyra::VyraButton* stopButton() const { return stop_; }
    IntegrityStatusSlot* statusBox() const { return status_; }
    SelfTestReportPanel* reportPanel() const { return report_; }

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    vyra::VyraButton* short_;
    vyra::VyraButton* extended_;
    vyra::VyraButton* stop_;
    IntegrityStatusSlot* status_;
    SelfTestReportPanel* report_;
};

}  // namespace drevon::app
