#pragma once
// Shown for a drive behind a USB bridge that hides its S.M.A.R.T. data: why its score comes from kernel and USB
// telemetry, with a way to the surface scan and, while smartctl is missing, its install command to copy.

#include "DrevonApp/Views/SectionSlot.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

class UsbBridgeGuidanceCard : public SectionSlot {
public:
    explicit UsbBridgeGuidanceCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
