#pragma once
// The eight KPI tiles of a drive, always the same eight in the same order, and the recommendations shown under
// the telemetry cards.

#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

struct KpiTile {
    std::string title;
    std::string value;  // "—" when the reading is missing
    std::string symbol;
    vyra::VyraColor tint;  // colours the symbol only

    bool operator==(const KpiTile&) const = default;
};

std::vector<KpiTile> kpiTiles(const DriveDiagnosticReport& report, const SmartMonitorSettings& settings,
                              vyra::VyraLanguage language);

// Red at the critical threshold, amber at the warning one (critical is tested first), else the accent.
vyra::VyraColor temperatureTint(const std::optional<std::int64_t>& celsius, const SmartMonitorSettings& settings);
std::string remainingLifeText(const std::optional<std::int64_t>& days, vyra::VyraLanguage language);

// The report's advice in the interface language; empty when there is none, and then no card is shown.
const std::vector<std::string>& shownRecommendations(const DriveDiagnosticReport& report,
                                                     vyra::VyraLanguage language);

}  // namespace drevon::app
