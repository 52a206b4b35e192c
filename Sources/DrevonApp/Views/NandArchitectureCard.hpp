#pragma once
// The flash and controller facts of an Apple internal SSD: inline encryption and controller class as chips, up
// to six value cells, and the NAND die code with the end-of-life block budget.

#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;

namespace drevon::app {

class TelemetryCardTitle;

class NandArchitectureCard : public SmartGlassCard {
public:
    explicit NandArchitectureCard(QWidget* parent = nullptr);

    void present(const AppleNANDArchitecture& nand, vyra::VyraLanguage language);

private:
    TelemetryCardTitle* title_;
    QWidget* chips_;
    QWidget* cells_;
    QLabel* footer_;
};

}  // namespace drevon::app
