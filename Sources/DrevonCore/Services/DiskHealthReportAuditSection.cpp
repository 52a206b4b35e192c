/*
 * Builds the HTML card of a storage audit: title and host name, a grid of headline figures, then
 * the actions as a numbered list, all in the chosen language.
 */
#include <fmt/format.h>

#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCore/Services/DiskHealthReportFragments.hpp"

namespace drevon::DiskHealthReportBuilder::fragments {

namespace {

constexpr ReportLabel auditTitle{"Storage Health Audit", "Depolama Sağlık Denetimi"};
constexpr ReportLabel actionsTitle{"Prioritized Actions", "Öncelikli Öneriler"};

}  // namespace

std::string auditSection(const SystemStorageAuditReport& audit, bool turkish) {
    std::string out = fmt::format("<section class=\"card\">\n  <h2>{}</h2>\n  <div class=\"meta\">{}</div>\n"
                                  "  <div class=\"metrics-grid\">\n",
                                  auditTitle.in(turkish), escapeHTML(audit.hostName));
    // The figures the text and Markdown forms give, each unread source in words where its count would stand.
    for (const auto& figure : audit.headlineFigures(turkish)) {
        // Both texts are escaped before `metric` puts them into markup, because it is given
        // finished HTML text.
        out += "    " + metric(escapeHTML(figure.label), escapeHTML(figure.value)) + "\n";
    }
    out += "  </div>\n";
    const auto& actions = turkish ? audit.prioritizedActionsTR : audit.prioritizedActionsEN;
    // With no actions the heading goes too, so the card never shows a title above an empty list.
    if (!actions.empty()) {
        out += fmt::format("  <h3>{}</h3>\n  <ol>\n", actionsTitle.in(turkish));
        for (const auto& action : actions) out += fmt::format("    <li>{}</li>\n", escapeHTML(action));
        out += "  </ol>\n";
    }
    out += "</section>\n    ";
    return out;
}

}  // namespace drevon::DiskHealthReportBuilder::fragments
