#pragma once
// The small capsule naming how fast a scan mode is, with an optional hint of how long it takes.

#include <optional>
#include <string>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class ScanSpeedBadge : public SmartPlate {
public:
    ScanSpeedBadge(ScanSpeedTier tier, vyra::VyraLanguage language, std::optional<std::string> durationHint,
                   QWidget* parent = nullptr);

    // Turkish words in Turkish, English ones in every other language.
    static std::string label(ScanSpeedTier tier, vyra::VyraLanguage language);
};

}  // namespace drevon::app
