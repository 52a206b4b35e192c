/*
 * Turns a report's optional score into the text and colour that views draw. The labelled form puts
 * a word before what driveHealthText returns, and the ring form uses the same string as its
 * detail, so the estimate's wording has one source. Those three return nullopt without a score;
 * driveGradeColor does not look at the score itself.
 */
#include "DrevonApp/Views/ShownHealth.hpp"

#include <fmt/format.h>

#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app {

namespace {

bool isTurkish(vyra::VyraLanguage language) { return language == vyra::VyraLanguage::tr; }

std::string_view estimateWords(vyra::VyraLanguage language) {
    return isTurkish(language) ? kHealthEstimateNothingReadTR : kHealthEstimateNothingReadEN;
}

}  // namespace

std::optional<std::string> driveHealthText(const DriveDiagnosticReport& report, vyra::VyraLanguage language) {
    if (!report.healthScore) return std::nullopt;
    auto text = isTurkish(language) ? fmt::format("%{}", *report.healthScore) : fmt::format("{}%", *report.healthScore);
    if (report.healthRestsOnNothingRead()) text += fmt::format(" ({})", estimateWords(language));
    return text;
}

std::optional<ShownHealth> labelledDriveHealth(const DriveDiagnosticReport& report, vyra::VyraLanguage language) {
    const auto health = driveHealthText(report, language);
    if (!health) return std::nullopt;
    return ShownHealth{(isTurkish(language) ? "Sağlık " : "Health ") + *health, {}, driveGradeColor(report)};
}

std::optional<ShownHealth> driveHealthRingFigure(const DriveDiagnosticReport& report, vyra::VyraLanguage language) {
    if (!report.healthScore) return std::nullopt;
    if (!report.healthRestsOnNothingRead()) {
        return ShownHealth{std::to_string(*report.healthScore), {}, driveGradeColor(report)};
    }
    // Both dereferences rely on the check at the top, since driveHealthText is empty under that
    // same condition alone. A score of 96 gives "≈96" here and the percentage with the estimate's
    // words as detail.
    return ShownHealth{"≈" + std::to_string(*report.healthScore), *driveHealthText(report, language),
                       driveGradeColor(report)};
}

vyra::VyraColor driveGradeColor(const DriveDiagnosticReport& report) {
    return SmartVisualStyle::color(report.shownGrade());
}

}  // namespace drevon::app
