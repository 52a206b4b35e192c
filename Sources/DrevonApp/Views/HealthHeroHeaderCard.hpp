#pragma once
// The top of the health overview: the selected drive's health ring, its name, label and grade, its kind, bus,
// device and data source, firmware, serial and TRIM, and the drive actions (surface scan, rescue or verify,
// eject). Rebuilt whenever the drive, its note or the language changes.

#include "DrevonApp/Views/SectionSlot.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

class HealthHeroHeaderCard : public SectionSlot {
public:
    explicit HealthHeroHeaderCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
