#pragma once
// What the suite quick-actions strip offers, without its widgets: the chips for the memory, process and telemetry
// siblings that are installed and are not the application showing the strip, each with its texts, tint and
// command, and the outcome text of a tap.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/BrakkaLiveStatus.hpp"
#include "VyraKit/System/VyraSuiteApp.hpp"
#include "VyraKit/System/VyraSuiteCommandKind.hpp"
#include "VyraKit/System/VyraVirtualMemorySummary.hpp"

namespace vyra {

class VyraSuiteCommandBus;

struct VyraSuiteQuickAction {
    VyraSuiteCommandKind kind;
    VyraSuiteApp target;
    bool bringToFront;
    std::string title;
    std::string symbol;
    VyraColor tint;
    bool emphasized;
    std::string helpText;
    std::string successText;
};

// How a chip is drawn: the tint's share of its fill and border, and its foreground.
struct VyraSuiteChipColors {
    VyraColor fill;
    VyraColor border;
    VyraColor foreground;
};

using VyraInstalledCheck = std::function<bool(VyraSuiteApp)>;

// The chips in strip order; empty when no sibling group is offered. `compact` leaves out the screens that open a
// window of their own.
std::vector<VyraSuiteQuickAction> vyraSuiteQuickActions(VyraSuiteApp currentApp,
                                                        const std::optional<VyraVirtualMemorySummary>& vmSummary,
                                                        const std::optional<BrakkaLiveStatus>& killStatus,
                                                        VyraLanguage language, bool compact,
                                                        const VyraInstalledCheck& installed);

VyraSuiteChipColors vyraSuiteChipColors(const VyraSuiteQuickAction& action);

// Sends the action's command from `currentApp`, starting the target when needed, and gives the text to show: the
// action's success text, or that the target is not installed whatever made the send fail.
std::string vyraTriggerSuiteQuickAction(VyraSuiteCommandBus& bus, VyraSuiteApp currentApp,
                                        const VyraSuiteQuickAction& action, VyraLanguage language);

}  // namespace vyra
