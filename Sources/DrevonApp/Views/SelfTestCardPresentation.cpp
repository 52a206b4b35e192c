/*
 * Maps a self-test report and its stages to texts, symbol names and colours, without keeping any
 * state. Reports and stages both have three outcomes: not checked or skipped, passed, and failed.
 * The symbol and colour functions test them in the same order, and must go on doing so for an icon
 * and its tint to agree.
 */
#include "DrevonApp/Views/SelfTestCardPresentation.hpp"

#include <fmt/format.h>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app::SelfTestCardPresentation {

std::string description(vyra::VyraLanguage language) {
    return studioText(
        "Runs a comprehensive multi-stage Short or Extended diagnostic test (controller self-test when supported + "
        "kernel I/O check + read-only surface probe + file-system verification).",
        "Kapsamlı çok aşamalı Kısa veya Uzun tanı testi çalıştırır (destekliyorsa denetleyici self-testi + çekirdek "
        "G/Ç kontrolü + salt-okunur yüzey sondajı + dosya sistemi doğrulaması).",
        language);
}

std::string headerText(const SmartSelfTestReport& report, vyra::VyraLanguage language) {
    return report.driveName + " — " + recordText(report.summaryEN, report.summaryTR, language);
}

// Stays in seconds with one decimal however long the run was: 125.04 becomes "125.0s", not
// minutes.
std::string elapsedText(double seconds) { return fmt::format("{:.1f}s", seconds); }

// A run that could check nothing looks like a skipped stage: neither a pass nor a fault.
std::string headerSymbol(const SmartSelfTestReport& report) {
    // Asked before `passed`, which has only two values and would show such a run as a success or a
    // fault.
    if (report.wasNotChecked()) return "exclamationmark.triangle.fill";
    return report.passed ? "checkmark.seal.fill" : "exclamationmark.octagon.fill";
}

vyra::VyraColor reportColor(const SmartSelfTestReport& report) {
    // Orange belongs to the warning triangle of headerSymbol; only a report that did check
    // something gets a verdict colour.
    if (report.wasNotChecked()) return StudioColors::orange();
    return integrityVerdictColor(report.passed);
}

// A skipped stage looks like a check that could not run elsewhere in the studio: not a pass, not a fault.
std::string stageSymbol(const SmartSelfTestStageResult& stage) {
    if (stage.wasSkipped()) return "exclamationmark.triangle.fill";
    return stage.passed ? "checkmark.circle.fill" : "xmark.circle.fill";
}

vyra::VyraColor stageColor(const SmartSelfTestStageResult& stage) {
    // The same three cases as in stageSymbol, so a new outcome has to be added to both.
    if (stage.wasSkipped()) return StudioColors::orange();
    return stage.passed ? SmartVisualStyle::accent() : StudioColors::red();
}

std::string stageName(const SmartSelfTestStageResult& stage, vyra::VyraLanguage language) {
    // The record carries both languages, so a change of language needs no new test.
    return recordText(stage.nameEN, stage.nameTR, language);
}

std::string stageDetail(const SmartSelfTestStageResult& stage, vyra::VyraLanguage language) {
    return "· " + recordText(stage.detailEN, stage.detailTR, language);
}

}  // namespace drevon::app::SelfTestCardPresentation
