#pragma once
// What the offload progress banner shows for one run of the memory sibling, without its widgets: the accent that
// follows completion and pressure, the step badge, the texts, the button on offer and the four step pills.

#include <array>
#include <optional>
#include <string>

#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/KestrinOffloadLiveProgress.hpp"

namespace vyra {

enum class VyraOffloadBannerButton { none, cancel, dismiss };

struct VyraOffloadStepPill {
    std::string title;
    std::string symbol;
    VyraColor color;
    double fillOpacity;
    bool emphasized;  // semibold title
};

struct VyraOffloadProgressContent {
    VyraColor accent;
    bool isRunning;  // a spinner, else the finished seal
    std::string badgeText;
    std::string phaseTitle;
    std::optional<std::string> allocationText;
    std::string percentageText;
    VyraOffloadBannerButton button;
    std::string cancelTitle;
    std::optional<std::string> detail;
    std::array<VyraOffloadStepPill, 4> steps;
};

VyraOffloadProgressContent vyraOffloadProgressContent(const KestrinOffloadLiveProgress& progress,
                                                      VyraLanguage language, bool canCancel, bool canDismiss);

// The filled share of a track `trackWidth` wide: the fraction's share as given (past the track above 1), at least a
// 6-point sliver once anything is done, nothing at or below 0.
double vyraOffloadBarFillWidth(double fractionCompleted, double trackWidth);

}  // namespace vyra
