#pragma once
// The safe-eject blocker inspector of the shown drive: while it runs a status box, then either the all-clear
// sentence or the first eight processes holding files open, with a retry of the eject and a close button. Shown
// only while the inspection result belongs to the selected drive.

#include "DrevonApp/Views/SectionSlot.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

class EjectBlockersCard : public SectionSlot {
public:
    explicit EjectBlockersCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
