#pragma once
// The four-pillar root-cause card: one tile per fault domain with its score and summary, the primary cause
// highlighted, a headline, the next step and, when physical media errors make a repair dangerous, the safety
// rule with the hand-off to the rescue application.

#include <string>

#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;
class QLayout;

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class RedidIvuzuvViewModel;
class SmartSymbolView;

class FaultIsolationCard : public SmartGlassCard {
public:
    explicit FaultIsolationCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    void present(const DriveFaultIsolationReport& report, const std::string& driveID, vyra::VyraLanguage language);

private:
    QWidget* makeSafetyRule();

    RedidIvuzuvViewModel& viewModel_;
    std::string driveID_;
    SmartSymbolView* headerSymbol_;
    QLabel* title_;
    QLabel* headline_;
    QLayout* pillars_;
    SmartSymbolView* nextStepArrow_;
    QLabel* nextStep_;
    QWidget* safetyRule_;
    QLabel* safetyTitle_;
    QLabel* safetyDetail_;
    vyra::VyraButton* safetyRescue_;
    // Whether the rescue button opens Pelorin, as this desktop was found when the card was last shown.
    bool pelorinTakesLinks_ = false;
};

}  // namespace drevon::app
