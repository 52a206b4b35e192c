/*
 * Finds the drive in the worst state and describes it in one line, which a second function sets
 * beneath the program's name and title. One key orders the drives, and the critical-alert count
 * feeds both that key and the text. Nothing is kept between calls, so the text follows what the
 * view model holds at that moment.
 */
#include "DrevonApp/Controllers/MenuBarStatusTooltip.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

namespace {

std::int64_t criticalAlerts(const DriveDiagnosticReport& drive) {
    return std::ranges::count(drive.earlyFailureWarnings, SmartAttributeSeverity::critical,
                              &FailurePredictionAlert::severity);
}

// Orders drives from worst to best: more critical alerts, then a lower measured score; unmeasured ones last.
auto severityKey(const DriveDiagnosticReport& drive) {
    const auto score = drive.measuredHealthScore();
    // Tuples compare left to right and the smallest is the worst, hence the negated count. A drive
    // with one alert and no score gives (-1, true, 0) and comes before one without alerts at 41%,
    // (0, false, 41).
    return std::tuple(-criticalAlerts(drive), !score.has_value(), score.value_or(0));
}

}  // namespace

std::string menuBarWorstDriveText(const RedidIvuzuvViewModel& viewModel) {
    const auto language = viewModel.language();
    const auto text = [language](std::string_view en, std::string_view tr) { return studioText(en, tr, language); };
    const auto& drives = viewModel.driveReports();
    if (drives.empty()) {
        return viewModel.isLoadingDrives() ? text("Reading drives…", "Diskler okunuyor…")
                                           : text("No drives found", "Disk bulunamadı");
    }
    // The empty list has returned above, so there is an element to dereference; among equal keys
    // the first drive listed wins.
    const auto& worst = *std::ranges::min_element(drives, {}, severityKey);
    auto line = fmt::format("{} ({}): ", worst.displayName(), viewModel.shownDevicePath(worst.id));
    if (const auto score = worst.measuredHealthScore()) {
        // Turkish writes the percent sign before the number, so each language has its own format.
        line += text(fmt::format("{} {}%", gradeLabel(worst.healthGrade, language), *score),
                     fmt::format("{} %{}", gradeLabel(worst.healthGrade, language), *score));
    } else if (worst.healthRestsOnNothingRead()) {
        line += text(kHealthEstimateNothingReadEN, kHealthEstimateNothingReadTR);
    } else {
        line += gradeLabel(DriveHealthGrade::unknown, language);
    }
    if (const auto alerts = criticalAlerts(worst); alerts > 0) {
        line += text(fmt::format(" · {} critical {}", alerts, alerts == 1 ? "alert" : "alerts"),
                     fmt::format(" · {} kritik uyarı", alerts));
    }
    if (worst.temperatureCelsius) line += fmt::format(" · {}°C", *worst.temperatureCelsius);
    return line;
}

std::string menuBarTooltip(const std::string& title, const std::string& worstDrive) {
    auto tooltip = "Drevon" + title;
    if (!worstDrive.empty()) tooltip += "\n" + worstDrive;
    return tooltip;
}

}  // namespace drevon::app
