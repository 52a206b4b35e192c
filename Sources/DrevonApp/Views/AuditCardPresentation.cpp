/*
 * Turns an audit report into the texts and the badge colour of the audit card. The functions keep
 * no state, so the same report and language give the same words on every rebuild of the card. The
 * three badge functions each ask gradeRestsOnNothingRead() before they use the score or the
 * letter, and must go on doing so together, or the badge would mix a real grade with a missing
 * one.
 */
#include "DrevonApp/Views/AuditCardPresentation.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app::AuditCardPresentation {

namespace {
constexpr std::size_t shownActionCount = 5;
}  // namespace

std::string summaryLine(const SystemStorageAuditReport& report, vyra::VyraLanguage language) {
    std::vector<std::string> parts{
        vyra::vyraText(fmt::format("Drives: {}", report.drives.size()), fmt::format("Disk: {}", report.drives.size()),
                       std::nullopt, language)};
    // The audit's own figures, as `drevon audit` shows them, "not read" states included. The grade is the badge's
    // and what it leaves out the coverage line's.
    const auto figures = report.headlineFigures(language == vyra::VyraLanguage::tr,
                                                SystemStorageAuditReport::FindingWords::ofLanguage);
    // Starts at 1 because figure 0 is the grade. With four figures the text has four lines: the
    // drive count and figures 1 to 3. An empty list adds nothing and leaves the drive count alone.
    for (std::size_t index = 1; index < figures.size(); ++index) {
        parts.push_back(figures[index].label + ": " + figures[index].value);
    }
    return fmt::format("{}", fmt::join(parts, "\n"));
}

std::string gradeCoverageLine(const SystemStorageAuditReport& report, vyra::VyraLanguage language) {
    return report.gradeNotCoveringText(language == vyra::VyraLanguage::tr);
}

std::vector<std::string> numberedActions(const SystemStorageAuditReport& report, vyra::VyraLanguage language) {
    const auto& actions =
        language == vyra::VyraLanguage::tr ? report.prioritizedActionsTR : report.prioritizedActionsEN;
    std::vector<std::string> lines;
    // The smaller of the two counts bounds the loop: seven actions give "1." to "5.", two give two
    // lines, none gives an empty list.
    for (std::size_t index = 0; index < std::min(actions.size(), shownActionCount); ++index) {
        lines.push_back(fmt::format("{}. {}", index + 1, actions[index]));
    }
    return lines;
}

vyra::VyraColor badgeColor(const SystemStorageAuditReport& report) {
    // Tested before the score, so a number held in overallScore cannot colour the badge of an
    // audit that read nothing.
    if (report.gradeRestsOnNothingRead()) return SmartVisualStyle::color(DriveHealthGrade::unknown);
    return SmartVisualStyle::color(driveHealthGradeFrom(report.overallScore));
}

std::string badgeLetter(const SystemStorageAuditReport& report) {
    return report.gradeRestsOnNothingRead() ? "—" : std::string(rawValue(report.letterGrade));
}

std::string badgeScoreText(const SystemStorageAuditReport& report, vyra::VyraLanguage language) {
    if (report.gradeRestsOnNothingRead()) return vyra::vyraText("not graded", "notlanmadı", std::nullopt, language);
    return std::to_string(report.overallScore) + "/100";
}

std::string runningSubtitle(const std::string& stageText, vyra::VyraLanguage language) {
    if (!stageText.empty()) return stageText;
    return vyra::vyraText("Checking all drives, kernel logs, and TBW writers. This usually takes 10–25 seconds.",
                          "Tüm diskler, çekirdek günlüğü ve TBW yazıcıları denetleniyor. Bu işlem genelde 10–25 "
                          "saniye sürer.",
                          std::nullopt, language);
}

}  // namespace drevon::app::AuditCardPresentation
