#pragma once
// What the self-test card shows, without widgets: its description and the lines of the newest report.

#include <string>

#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app::SelfTestCardPresentation {

std::string description(vyra::VyraLanguage language);
// The drive's name, " — " and the summary in the language.
std::string headerText(const SmartSelfTestReport& report, vyra::VyraLanguage language);
// "83.3s"
std::string elapsedText(double seconds);
std::string headerSymbol(const SmartSelfTestReport& report);
// The accent for a passed report, the alert red otherwise.
vyra::VyraColor reportColor(const SmartSelfTestReport& report);
std::string stageSymbol(const SmartSelfTestStageResult& stage);
vyra::VyraColor stageColor(const SmartSelfTestStageResult& stage);
// The stage's name, and "· " before its detail, in the language.
std::string stageName(const SmartSelfTestStageResult& stage, vyra::VyraLanguage language);
std::string stageDetail(const SmartSelfTestStageResult& stage, vyra::VyraLanguage language);

}  // namespace drevon::app::SelfTestCardPresentation
