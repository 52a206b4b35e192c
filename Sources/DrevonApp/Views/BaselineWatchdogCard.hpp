#pragma once
// The degradation watchdog: whether the drive got worse since its baseline was taken, when that was, the change
// of its health, new bad sectors, new kernel errors and data written since, and the button that makes the current
// counters the new baseline.

#include "DrevonApp/Views/BaselineWatchdogPresentation.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class RedidIvuzuvViewModel;
class SmartSymbolView;

class BaselineWatchdogCard : public SmartGlassCard {
public:
    explicit BaselineWatchdogCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    void present(const DriveBaselineDelta& delta, WatchdogCountersRead read, vyra::VyraLanguage language);

private:
    SmartSymbolView* symbol_;
    QLabel* title_;
    QLabel* since_;
    QLabel* health_;
    QLabel* newBad_;
    QLabel* kernelErrors_;
    QLabel* written_;
    vyra::VyraButton* reset_;
};

}  // namespace drevon::app
