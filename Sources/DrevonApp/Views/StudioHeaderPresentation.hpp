#pragma once
// The studio header's rules: the fleet health chip (lowest score, peak temperature) and when its action buttons
// work or show that they are busy.

#include <optional>
#include <string>

#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

struct StudioHealthChip {
    vyra::VyraColor dotColor;
    // "Health 87%" / "Sağlık %87", "Health 96% (estimate, nothing read)"
    std::string healthText;
    // "· 41°C"; none without a temperature.
    std::optional<std::string> temperatureText;
    vyra::VyraColor temperatureColor;
};

// None while no drive has a health score.
std::optional<StudioHealthChip> studioHealthChip(const RedidIvuzuvViewModel& viewModel);

struct StudioHeaderActions {
    bool reportEnabled = false;
    bool auditEnabled = false;
    bool auditBusy = false;
    bool refreshEnabled = false;
    bool refreshBusy = false;
};

StudioHeaderActions studioHeaderActions(const RedidIvuzuvViewModel& viewModel);

}  // namespace drevon::app
