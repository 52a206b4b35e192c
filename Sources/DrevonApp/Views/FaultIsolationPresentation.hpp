#pragma once
// How the fault-isolation card presents a drive's root-cause analysis: its tint and header symbol, which pillar
// tiles are highlighted, the symbol of each fault domain, and its texts in the interface language.

#include <string>
#include <string_view>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

// The severity colour of the first pillar in the primary cause's domain; the accent without a primary cause or
// without a pillar in its domain.
vyra::VyraColor faultIsolationTint(const DriveFaultIsolationReport& report);
std::string_view faultIsolationHeaderSymbol(const DriveFaultIsolationReport& report);
bool isPrimaryCausePillar(const DriveFaultIsolationReport& report, const FaultPillarVerdict& pillar);
std::string_view faultDomainSymbol(FaultDomainKind domain);

std::string faultIsolationTitle(vyra::VyraLanguage language);
// The record's next step after its prefix; both follow the record's language rule.
std::string faultNextStepText(const DriveFaultIsolationReport& report, vyra::VyraLanguage language);
// A pillar's score as a percentage, such as 88%.
std::string pillarScoreText(const FaultPillarVerdict& pillar);

struct FaultSafetyRuleTexts {
    std::string title;
    std::string detail;
};
// The clone advice names the tool `found` on this machine.
FaultSafetyRuleTexts faultSafetyRuleTexts(const RescueToolsFound& found, const std::string& driveID,
                                          vyra::VyraLanguage language);

}  // namespace drevon::app
