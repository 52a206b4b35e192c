#pragma once
// How the degradation-watchdog card presents a drive's change since its baseline: whether it is degrading, its
// tint and symbol, and the texts and colours of its counters in the interface language.

#include <optional>
#include <string>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

struct WatchdogCounterText {
    std::string text;
    vyra::VyraColor color;

    bool operator==(const WatchdogCounterText&) const = default;
};

struct BaselineWatchdogLook {
    bool isDegrading = false;
    vyra::VyraColor tint;
    std::string symbol;
    std::string title;
    WatchdogCounterText health;
    WatchdogCounterText newBadSectors;
    WatchdogCounterText newKernelErrors;
    // Only from 10,000,000 bytes written.
    std::optional<std::string> writtenText;
};

// Which of the drive's counters were read: a change of a counter nobody reads shows "—", not "+0". The health
// is read when the drive's score is measured, not an estimate of nothing read.
struct WatchdogCountersRead {
    bool sectors = true;
    bool kernelErrors = true;
    bool health = true;
};

// What the drive shown has read; everything without a drive.
WatchdogCountersRead watchdogCountersRead(const DriveDiagnosticReport* drive);

BaselineWatchdogLook baselineWatchdogLook(const DriveBaselineDelta& delta, WatchdogCountersRead read,
                                          vyra::VyraLanguage language);
// "Since <date>", or "<date> itibarıyla" in Turkish.
std::string baselineSinceText(const std::string& formattedDate, vyra::VyraLanguage language);
std::string resetBaselineButtonText(vyra::VyraLanguage language);
std::string resetBaselineHelpText(vyra::VyraLanguage language);

}  // namespace drevon::app
