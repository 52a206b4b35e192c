#pragma once
// The texts of the early-failure banner and of the USB-bridge guidance card.

#include <string>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

std::string earlyFailureHeading(std::size_t warningCount, vyra::VyraLanguage language);

// A warning's own texts in the interface language (Turkish ones in Turkish, English ones otherwise).
struct EarlyFailureCardText {
    std::string title;
    std::string detail;
    std::string action;  // "Recommended Action: " and the warning's action, which may be empty
};
EarlyFailureCardText earlyFailureCardText(const FailurePredictionAlert& warning, vyra::VyraLanguage language);

}  // namespace drevon::app
