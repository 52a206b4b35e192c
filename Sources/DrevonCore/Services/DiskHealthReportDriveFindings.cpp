/*
 * Turns one drive's diagnostic report into three pieces of its card: the root-cause block, the
 * early-failure alerts and the attribute table. The helpers in the unnamed namespace each build
 * one pillar, alert, cell or row, and the three public functions wrap the results in their
 * container. alertBlock and attributeBlock only render what the report or list already holds,
 * while faultBlock first looks up the rescue tools and runs the isolation engine. Text from the
 * report and the engine passes through escapeHTML once, on its way into the markup; labels,
 * colours, numbers and finished pieces go in as they are.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <optional>
#include <vector>

#include "DrevonCore/Engine/DriveFaultIsolationEngine.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCore/Services/DiskHealthReportFragments.hpp"

namespace drevon::DiskHealthReportBuilder::fragments {

namespace {

constexpr ReportLabel faultHeading{"4-Pillar Root-Cause Fault Isolation",
                                   "4 Eksenli Kök Neden Ayrıştırma (Arıza Yalıtımı)"};
constexpr ReportLabel nextStepLabel{"Recommended Next Step", "Önerilen Adım"};
constexpr ReportLabel cloneRuleTitle{"Data-Recovery Safety Rule", "Veri Kurtarma Kuralı"};
// Returns plain text, not markup: faultBlock escapes the whole sentence, tool wording included.
// The tool phrase stands mid-sentence in both languages, so tool.en has to read well after "clone
// read-only" and tool.tr before "salt-okunur klon alın".
std::string cloneRuleText(const RescueToolsFound& rescueTools, const std::string& driveID, bool turkish) {
    const auto tool = rescueCloneTool(rescueTools, driveID);
    return turkish ? fmt::format("Fiziksel medya hasarı şüphesi varken fsck / İlk Yardım onarımı çalıştırmayın — önce "
                                 "{} salt-okunur klon alın.",
                                 tool.tr)
                   : fmt::format("Do NOT run fsck / First-Aid repair while physical media damage is suspected — clone "
                                 "read-only {} first.",
                                 tool.en);
}
constexpr ReportLabel alertActionLabel{"Action", "Öneri"};
constexpr ReportLabel attributeColumn{"Attribute & Explanation", "Öznitelik & Açıklama"};
constexpr ReportLabel rawValueColumn{"Raw Value", "Ham Değer"};
constexpr ReportLabel valueColumn{"Value / Thresh", "Değer / Eşik"};
constexpr ReportLabel severityColumn{"Severity", "Durum"};
// Ends with an open parenthesis on purpose: attributeBlock appends the source name and then the
// closing ")." to finish the sentence.
constexpr ReportLabel noAttributesStart{"No granular S.M.A.R.T. attributes exposed (",
                                        "Bu aygıt için ayrıntılı S.M.A.R.T. öznitelik tablosu raporlanmadı ("};

// Unlike severityColour, ok shares the advisory blue here, so an alert is not drawn in the green
// that marks a pass.
std::string_view alertColour(SmartAttributeSeverity severity) {
    switch (severity) {
        case SmartAttributeSeverity::critical: return "#EF4444";
        case SmartAttributeSeverity::warning: return "#F59E0B";
        case SmartAttributeSeverity::ok:
        case SmartAttributeSeverity::advisory: return "#38BDF8";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, which lets
    // compilers that check switches point out an enumerator added later without a case.
    return "#38BDF8";
}

// The views point at string literals, so they stay valid for the whole run. severityCell inserts
// them without escaping, so a new label must not contain markup characters.
std::string_view pillLabel(SmartAttributeSeverity severity, bool turkish) {
    switch (severity) {
        case SmartAttributeSeverity::ok: return turkish ? "TAMAM" : "OK";
        case SmartAttributeSeverity::advisory: return turkish ? "ÖNERİ" : "ADVISORY";
        case SmartAttributeSeverity::warning: return turkish ? "UYARI" : "WARNING";
        case SmartAttributeSeverity::critical: return turkish ? "KRİTİK" : "CRITICAL";
    }
    return turkish ? "TAMAM" : "OK";
}

// What nothing was read for: no verdict colour, no score, no pill.
constexpr std::string_view unjudgedColour = "#64748B";

// A pillar nothing was read for shows "—" in grey: 100% would vouch for what nobody read.
std::string pillarMetric(const FaultPillarVerdict& pillar, bool turkish) {
    // Colour and score depend on the same flag and have to change together. With evidence, a score
    // of 80 prints "80%" in its severity's colour; without it, the title and summary still appear
    // around the grey dash.
    const std::string_view colour = pillar.hadEvidence ? severityColour(pillar.severity) : unjudgedColour;
    const std::string score = pillar.hadEvidence ? fmt::format("{}%", pillar.score) : std::string(absentValue);
    // Numbered placeholders let the one colour argument serve both the top border and the score.
    return fmt::format(
        "<div class=\"metric\" style=\"border-top:3px solid {0};\">\n  <span>{1}</span>\n"
        "  <strong style=\"color:{0};\">{2}</strong>\n  <div class=\"muted\">{3}</div>\n</div>",
        colour, escapeHTML(turkish ? pillar.titleTR : pillar.titleEN), score,
        escapeHTML(turkish ? pillar.summaryTR : pillar.summaryEN));
}

// Inside the body the name alert means the parameter, which hides the function. Severity shows
// only as the colour of the left border; there is no pill or severity word.
std::string alert(const FailurePredictionAlert& alert, bool turkish) {
    return fmt::format(
        "<div class=\"alert\" style=\"border-left:4px solid {};\">\n  <div class=\"alert-title\">{}</div>\n"
        "  <div class=\"alert-detail\">{}</div>\n  <div class=\"alert-action\"><strong>{}:</strong> {}</div>\n</div>",
        alertColour(alert.severity), escapeHTML(turkish ? alert.titleTR : alert.titleEN),
        escapeHTML(turkish ? alert.detailTR : alert.detailEN), alertActionLabel.in(turkish),
        escapeHTML(turkish ? alert.actionTR : alert.actionEN));
}

// A reported zero prints "0"; only a missing value prints the dash, so the two stay
// distinguishable in the table.
std::string optionalNumber(const std::optional<std::int64_t>& value) {
    return value ? fmt::format("{}", *value) : std::string(absentValue);
}

// A row whose counter was not reported has no verdict: "—" where the pill would be.
std::string severityCell(const SmartAttributeItem& item, bool turkish) {
    if (!item.hasVerdict()) return fmt::format("<span class=\"muted\">{}</span>", absentValue);
    const std::string_view colour = severityColour(item.severity);
    // Two hex digits after a six-digit colour set its opacity: #EF4444 becomes #EF444422 for the
    // background, about 13%, and #EF444455 for the border, about 33%. This works only while
    // severityColour returns the six-digit form; a colour name or a three-digit code would break
    // both declarations.
    return fmt::format("<span class=\"pill\" style=\"background:{0}22;color:{0};border:1px solid {0}55;\">{1}</span>",
                       colour, pillLabel(item.severity, turkish));
}

std::string attributeRow(const SmartAttributeItem& item, bool turkish) {
    const std::string value = attributeValueIn(item, turkish);
    // Five cells, in the order of attributeBlock's header row. The fourth pairs two optional
    // numbers, so a normalised value of 100 without a threshold reads "100 / —". The last argument
    // is finished markup from severityCell; escaping it would show its tags as text.
    return fmt::format(
        "<tr>\n  <td class=\"mono\">{0}</td>\n  <td>\n    <strong>{1}</strong>\n    <div class=\"muted\">{2}</div>\n"
        "  </td>\n  <td class=\"mono\">{3}</td>\n  <td class=\"mono\">{4} / {5}</td>\n  <td>{6}</td>\n</tr>",
        escapeHTML(item.code), escapeHTML(turkish ? item.nameTR : item.nameEN),
        escapeHTML(turkish ? item.explanationTR : item.explanationEN), escapeHTML(value),
        optionalNumber(item.normalizedValue), optionalNumber(item.threshold), severityCell(item, turkish));
}

}  // namespace

std::string_view severityColour(SmartAttributeSeverity severity) {
    switch (severity) {
        case SmartAttributeSeverity::ok: return "#10B981";
        case SmartAttributeSeverity::advisory: return "#38BDF8";
        case SmartAttributeSeverity::warning: return "#F59E0B";
        case SmartAttributeSeverity::critical: return "#EF4444";
    }
    return "#10B981";
}

std::string faultBlock(const DriveDiagnosticReport& report, bool turkish) {
    // Looked up once and handed to both the engine and the clone rule, so that the advice and the
    // warning rest on the same set of tools.
    const auto rescueTools = RescueToolsFound::onThisMachine();
    // The four optional inputs are left empty, so the verdict here draws on the report and the
    // tools found.
    const auto isolation = DriveFaultIsolationEngine::analyze(rescueTools, report, std::nullopt, std::nullopt,
                                                              std::nullopt, std::nullopt);
    std::vector<std::string> pillars;
    for (const auto& pillar : isolation.pillars) pillars.push_back(pillarMetric(pillar, turkish));
    // Stays empty unless the engine asks for the warning; the last placeholder of the block then
    // leaves only a blank line.
    const std::string cloneRule =
        isolation.warnAgainstFsckBeforeClone
            ? fmt::format(
                  "<div class=\"alert\" style=\"border-left:4px solid #EF4444;margin-top:8px;\"><strong>⚠ "
                  "{}:</strong> {}</div>",
                  cloneRuleTitle.in(turkish), escapeHTML(cloneRuleText(rescueTools, report.id, turkish)))
            : std::string();
    // Pillars and clone rule are already markup and go in unchanged, while the headline and next
    // step are raw text and are escaped here. fmt::join only refers to the vector, which therefore
    // has to live until the call returns.
    return fmt::format(
        "<div style=\"margin-bottom:16px;\">\n  <h3>{}</h3>\n  <div class=\"verdict\">{}</div>\n"
        "  <div class=\"muted\" style=\"margin-bottom:10px;\"><strong>{}:</strong> {}</div>\n"
        "  <div class=\"metrics-grid\">{}</div>\n  {}\n</div>",
        faultHeading.in(turkish), escapeHTML(turkish ? isolation.headlineTR : isolation.headlineEN),
        nextStepLabel.in(turkish),
        escapeHTML(turkish ? isolation.recommendedNextStepTR : isolation.recommendedNextStepEN),
        fmt::join(pillars, "\n"), cloneRule);
}

std::string alertBlock(const std::vector<FailurePredictionAlert>& alerts, bool turkish) {
    // Returning early keeps an empty alerts container, with its bottom margin, out of the card.
    if (alerts.empty()) return {};
    std::vector<std::string> items;
    for (const auto& one : alerts) items.push_back(alert(one, turkish));
    return fmt::format("<div class=\"alerts\">{}</div>", fmt::join(items, "\n"));
}

std::string attributeBlock(const DriveDiagnosticReport& report, bool turkish) {
    if (report.attributes.empty()) {
        const std::string_view source = turkish ? labelTR(report.smartSource) : labelEN(report.smartSource);
        // The sentence is put together first and escaped as a whole, so the source name is escaped
        // exactly once.
        return fmt::format("<p class=\"muted\">{}</p>",
                           escapeHTML(fmt::format("{}{}).", noAttributesStart.in(turkish), source)));
    }
    // The header cells fix the column order that attributeRow must follow: ID, attribute, raw
    // value, value with threshold, severity.
    std::string out = fmt::format(
        "<table>\n  <thead>\n    <tr>\n      <th>ID</th>\n      <th>{}</th>\n      <th>{}</th>\n      <th>{}</th>\n"
        "      <th>{}</th>\n    </tr>\n  </thead>\n  <tbody>",
        attributeColumn.in(turkish), rawValueColumn.in(turkish), valueColumn.in(turkish), severityColumn.in(turkish));
    for (const auto& item : report.attributes) out += attributeRow(item, turkish);
    out += "</tbody>\n</table>";
    return out;
}

}  // namespace drevon::DiskHealthReportBuilder::fragments
