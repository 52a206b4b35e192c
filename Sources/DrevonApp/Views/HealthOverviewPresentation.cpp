/*
 * Turns a drive report and a language into plain values that widgets can paint: a choice of state,
 * yes-or-no answers, and strings. The functions keep no state and change nothing they are given,
 * so they can be called in any order and as often as a view is rebuilt. The hero functions share
 * the label helpers here, which pick between the Turkish and the other text in one place.
 */
#include "DrevonApp/Views/HealthOverviewPresentation.hpp"

#include <algorithm>

#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app {

namespace {

bool isTurkish(vyra::VyraLanguage language) { return language == vyra::VyraLanguage::tr; }

}  // namespace

// Loading matters only while there is nothing to show: loading without reports gives the skeleton,
// neither gives the empty state, and reports give the dashboard whatever the first flag says.
HealthOverviewState healthOverviewState(bool isLoadingDrives, bool hasReports) {
    if (isLoadingDrives && !hasReports) return HealthOverviewState::loadingSkeleton;
    return hasReports ? HealthOverviewState::dashboard : HealthOverviewState::empty;
}

bool showsEjectBlockers(const DriveDiagnosticReport& report, const std::optional<std::string>& ejectBlockerDriveID) {
    // An empty optional equals no string, so without a blocked drive this is false for every
    // report.
    return ejectBlockerDriveID == report.id;
}

bool showsUsbBridgeGuidance(const DriveDiagnosticReport& report) {
    return report.smartSource == SmartTelemetrySource::unavailableUSBBridge;
}

bool showsEjectActions(const ferrow::PhysicalDiskInfo& disk) {
    return !disk.isInternal && !disk.isDiskImage && !disk.isVirtualAPFSContainer && !disk.containsBootVolume;
}

HeroSecondAction heroSecondAction(const DriveDiagnosticReport& report) {
    // Critical risk is tested first, so a drive at risk is offered the rescue even when it has a
    // mounted volume that could be verified.
    if (report.hasCriticalRisk()) return HeroSecondAction::rescueData;
    return report.firstMountedVolume() ? HeroSecondAction::verifyVolume : HeroSecondAction::none;
}

std::string gradeLabel(DriveHealthGrade grade, vyra::VyraLanguage language) {
    return std::string(isTurkish(language) ? labelTR(grade) : labelEN(grade));
}

std::string mediumKindLabel(DriveMediumKind kind, vyra::VyraLanguage language) {
    // Outside Turkish the raw value itself is the text on screen, so changing a raw value changes
    // what the user reads.
    return std::string(isTurkish(language) ? labelTR(kind) : rawValue(kind));
}

std::string dataSourceLabel(SmartTelemetrySource source, vyra::VyraLanguage language) {
    return std::string(isTurkish(language) ? labelTR(source) : labelEN(source));
}

std::optional<double> healthRingFraction(const std::optional<std::int64_t>& score) {
    if (!score) return std::nullopt;
    // A score of 87 gives 0.87; one above 100 gives 1 and a negative one gives 0, so the arc never
    // runs past a full turn or backwards.
    return std::clamp(static_cast<double>(*score) / 100.0, 0.0, 1.0);
}

std::string healthRingCentreText(const std::optional<std::int64_t>& score) {
    return score ? std::to_string(*score) + "%" : "SAT";
}

HeroHealthLabels heroHealthLabels(const DriveDiagnosticReport& report, vyra::VyraLanguage language) {
    const bool turkish = isTurkish(language);
    if (report.healthRestsOnNothingRead()) {
        return {std::string(turkish ? kHealthEstimateNothingReadTR : kHealthEstimateNothingReadEN),
                turkish ? "TAHMİN" : "ESTIMATE", report.shownGrade()};
    }
    return {gradeLabel(report.healthGrade, language), turkish ? "SAĞLIK" : "HEALTH", report.shownGrade()};
}

std::vector<HeroChip> heroChips(const DriveDiagnosticReport& report, const std::string& devicePath,
                               vyra::VyraLanguage language) {
    std::vector<HeroChip> chips{{"cpu", mediumKindLabel(report.mediumKind, language)}};
    // A bus nobody could name (a virtual disk's) would only say "Storage" once more beside the medium.
    if (report.physicalDisk.busProtocol != ferrow::DiskBusProtocol::unknown) {
        chips.push_back({"cable.connector", std::string(rawValue(report.physicalDisk.busProtocol))});
    }
    chips.push_back(
        {"internaldrive", devicePath + " · " + vyra::VyraByteFormatter::format(report.physicalDisk.sizeBytes)});
    chips.push_back({"waveform.path.ecg", dataSourceLabel(report.smartSource, language)});
    return chips;
}

std::vector<HeroIdentityText> heroIdentityTexts(const DriveDiagnosticReport& report) {
    std::vector<HeroIdentityText> texts;
    if (!report.firmwareRevision.empty()) texts.push_back({"FW: " + report.firmwareRevision, false});
    if (!report.serialNumber.empty()) texts.push_back({"SN: " + report.serialNumber, false});
    // Three states: no value adds no text, while a known "off" still adds one, without the accent.
    if (report.trimSupported) {
        texts.push_back({*report.trimSupported ? "TRIM: ON" : "TRIM: OFF", *report.trimSupported});
    }
    return texts;
}

}  // namespace drevon::app
