#pragma once
// What the virtual-memory header pill and gauge card show for one summary, without their widgets: colours that
// follow pressure and the active expansions, the texts of badges, gauges and stat pills, and the memory sibling's
// commands on offer.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/VyraSuiteCommandKind.hpp"
#include "VyraKit/System/VyraVirtualMemorySummary.hpp"

namespace vyra {

struct VyraVirtualMemoryPillContent {
    VyraColor color;
    std::string symbol;
    std::string title;
    std::string helpText;
};

struct VyraMemoryGauge {
    std::string title;
    std::string valueText;
    double fraction;
    VyraColor tint;
};

struct VyraMemoryStatPill {
    std::string label;
    std::string value;
    std::optional<std::string> detail;
    VyraColor tint;
};

struct VyraMemoryCardAction {
    VyraSuiteCommandKind kind;
    std::string label;
    std::string symbol;
    bool isActive;
    bool bringToFront;
    std::optional<std::string> confirmation;
};

struct VyraGaugeCardContent {
    VyraColor statusColor;
    std::string title;
    std::string statusBadge;
    std::optional<std::string> liveBadge;
    std::optional<std::string> effectiveBadge;
    std::vector<VyraMemoryCardAction> actions;  // none when the memory sibling is not installed
    VyraMemoryGauge physical;
    VyraMemoryGauge virtualArea;
    std::array<VyraMemoryStatPill, 4> statPills;
};

VyraVirtualMemoryPillContent vyraVirtualMemoryPillContent(const VyraVirtualMemorySummary& summary,
                                                          VyraLanguage language);

VyraGaugeCardContent vyraGaugeCardContent(const VyraVirtualMemorySummary& summary, VyraLanguage language,
                                          const VyraColor& accentColor, bool kestrinInstalled);

// The filled share of a gauge track `trackWidth` wide: the fraction's share kept within the track, at least a
// 4-point sliver once anything is used.
double vyraGaugeFillWidth(double fraction, double trackWidth);

}  // namespace vyra
