/*
 * Assembles the complete HTML document around the fragments. Both public builders end in pageWith,
 * which writes the head and page header, then an optional lead section, the drive cards, the test
 * sections that have input, the top writers and the footer. buildHTML passes no lead;
 * buildAuditHTML passes the rendered audit section and takes drives and writers from the audit
 * itself. The style sheet is embedded in the page, and its class names are the ones the fragments
 * use, so renaming a class means changing both sides.
 */
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>

#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCore/Services/DiskHealthReportFragments.hpp"
#include "HostPlatform/HostFacts.hpp"

namespace drevon::DiskHealthReportBuilder {

namespace {

using fragments::ReportLabel;

// Fills the title element, while pageHeading fills the visible h1. Both are inserted without
// escaping, so they must remain valid markup.
constexpr ReportLabel pageTitle{"Disk Health & Diagnostics Report", "Disk Sağlık ve Arıza Raporu"};
constexpr ReportLabel pageHeading{"Disk Failure & S.M.A.R.T. Audit Report", "Disk Arıza & S.M.A.R.T. Denetim Raporu"};

// Dark on screen; printing turns page, cards, metrics and alerts white while the inline colours of
// badges, pills and verdicts stay.
constexpr std::string_view styleSheet =
    R"(    :root { color-scheme: dark; }
    body { margin:0; padding:32px; background:#071517; color:#E7F5F2; font-family:-apple-system,BlinkMacSystemFont,"SF Pro Text",sans-serif; line-height:1.5; }
    .wrap { max-width:1040px; margin:0 auto; }
    header { display:flex; justify-content:space-between; align-items:flex-end; border-bottom:1px solid #1E4641; padding-bottom:18px; margin-bottom:24px; }
    h1 { margin:0; font-size:26px; color:#47E6C1; letter-spacing:-0.02em; }
    h2 { margin:0 0 6px 0; font-size:18px; }
    h3 { margin:18px 0 8px 0; font-size:14px; color:#9CDAD0; }
    .meta { color:#88B5AD; font-size:12px; }
    .muted { color:#7FA9A1; font-size:12px; }
    .mono { font-family:ui-monospace,SFMono-Regular,Menlo,monospace; font-size:12px; }
    .card { background:#0D2427; border:1px solid #1D4A45; border-radius:14px; padding:20px; margin-bottom:20px; }
    .drive-header { display:flex; justify-content:space-between; align-items:center; gap:16px; margin-bottom:16px; }
    .score-badge { min-width:96px; text-align:center; border:2px solid #47E6C1; border-radius:12px; padding:8px 12px; background:#08181A; }
    .score-num { font-size:24px; font-weight:700; }
    .score-label { font-size:11px; text-transform:uppercase; letter-spacing:0.06em; }
    .metrics-grid { display:grid; grid-template-columns:repeat(auto-fit,minmax(145px,1fr)); gap:10px; margin-bottom:16px; }
    .metric { background:#091B1E; border:1px solid #173B37; border-radius:10px; padding:10px 12px; }
    .metric span { display:block; font-size:11px; color:#88B5AD; }
    .metric strong { display:block; font-size:15px; margin-top:2px; }
    .alerts { display:flex; flex-direction:column; gap:10px; margin-bottom:16px; }
    .alert { background:#111F24; border-radius:8px; padding:10px 14px; }
    .alert-title { font-weight:700; font-size:13px; margin-bottom:3px; }
    .alert-detail, .alert-action { font-size:12px; color:#C4DFDA; }
    table { width:100%; border-collapse:collapse; margin-top:8px; font-size:12px; }
    th, td { text-align:left; padding:8px 10px; border-bottom:1px solid #173936; vertical-align:top; }
    th { color:#93C9BF; font-weight:600; background:#091B1E; }
    .pill { display:inline-block; padding:2px 8px; border-radius:999px; font-size:10px; font-weight:700; }
    .verdict { font-weight:600; margin:12px 0; }
    .svg-wrap { background:#071517; border:1px solid #173B37; border-radius:10px; padding:12px; overflow:hidden; }
    .log { background:#061113; border:1px solid #173B37; border-radius:10px; padding:12px; font-size:11px; overflow-x:auto; white-space:pre-wrap; }
    @media print { body { background:#fff; color:#111; } .card, .metric, .alert { background:#fff; border-color:#ccc; } }
)";

// In the system's current time zone, as the person reading the page expects.
std::string generationStamp(std::chrono::system_clock::time_point at) {
    // time_t is converted at the precision of whole seconds, which is all the stamp shows.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    // localtime_r writes into this local buffer, where plain localtime would share one static
    // buffer between threads.
    std::tm local{};
    // The conversion can fail, for instance when the year does not fit; the stamp is then empty
    // and the header simply shows no time.
    if (localtime_r(&seconds, &local) == nullptr) return {};
    return fmt::format("{:%Y-%m-%d %H:%M:%S}", local);
}

// The page with `lead` (a finished section, or nothing) above the drive cards.
std::string pageWith(const std::string& lead, const std::vector<DriveDiagnosticReport>& reports,
                     const std::optional<SurfaceScanSummary>& surfaceScan,
                     const std::optional<VolumeVerifyReport>& volumeVerify,
                     const std::optional<ThermalStressResult>& thermalStress,
                     const std::vector<ProcessDiskIOItem>& topWriters,
                     const std::map<std::string, DriveUserNote>& driveNotes, vyra::VyraLanguage language,
                     std::chrono::system_clock::time_point generatedAt) {
    // Every language other than tr gets the English page, and the lang attribute below follows the
    // same flag.
    const bool turkish = language == vyra::VyraLanguage::tr;
    // The style sheet is an argument and not part of the format string, so its single braces are
    // copied unchanged; pasted into the format string, each would have to be doubled. Host name
    // and system text come from the machine and are escaped.
    std::string page = fmt::format(
        "<!DOCTYPE html>\n<html lang=\"{}\">\n<head>\n  <meta charset=\"utf-8\" />\n  <title>Drevon — {}</title>\n"
        "  <style>\n{}  </style>\n</head>\n<body>\n  <div class=\"wrap\">\n    <header>\n      <div>\n"
        "        <h1>Drevon — {}</h1>\n        <div class=\"meta\">{} · {}</div>\n      </div>\n"
        "      <div class=\"meta\">{}</div>\n    </header>\n    ",
        turkish ? "tr" : "en", pageTitle.in(turkish), styleSheet, pageHeading.in(turkish), escapeHTML(host::hostName()),
        escapeHTML(host::operatingSystemText()), escapeHTML(generationStamp(generatedAt)));
    // Inserted as finished markup; whoever supplies the lead must have escaped its contents.
    page += lead;
    // Cards keep the order of the reports. The whole note map goes to each card, and an empty list
    // of reports adds nothing.
    for (const auto& report : reports) page += fragments::driveCard(report, driveNotes, turkish);
    // The separators are written whether or not a section follows, so an absent section leaves
    // only whitespace between its neighbours.
    page += "\n    ";
    if (surfaceScan) page += fragments::surfaceSection(*surfaceScan, turkish);
    page += "\n    ";
    if (volumeVerify) page += fragments::verificationSection(*volumeVerify, turkish);
    page += "\n    ";
    if (thermalStress) page += fragments::stressSection(*thermalStress, turkish);
    page += "\n    ";
    // Needs no check here, unlike the optional sections above: an empty list already yields an
    // empty string.
    page += fragments::writersSection(topWriters, turkish);
    page +=
        "\n    <footer class=\"meta\" style=\"text-align:center;margin-top:24px;\">\n      \n    </footer>\n  </div>\n"
        "</body>\n</html>";
    return page;
}

}  // namespace

std::string buildHTML(const std::vector<DriveDiagnosticReport>& reports,
                      const std::optional<SurfaceScanSummary>& surfaceScan,
                      const std::optional<VolumeVerifyReport>& volumeVerify,
                      const std::optional<ThermalStressResult>& thermalStress,
                      const std::vector<ProcessDiskIOItem>& topWriters,
                      const std::map<std::string, DriveUserNote>& driveNotes, vyra::VyraLanguage language,
                      std::chrono::system_clock::time_point generatedAt) {
    return pageWith({}, reports, surfaceScan, volumeVerify, thermalStress, topWriters, driveNotes, language,
                    generatedAt);
}

// auditSection takes a flag and pageWith takes the language, so the language is tested here as
// well as there; both tests must agree or the lead and the rest of the page would differ in
// language.
std::string buildAuditHTML(const SystemStorageAuditReport& audit, vyra::VyraLanguage language,
                           std::chrono::system_clock::time_point generatedAt) {
    // The three empty optionals leave out the surface, verification and stress sections, and the
    // empty map means that no user notes reach the drive cards.
    return pageWith(fragments::auditSection(audit, language == vyra::VyraLanguage::tr), audit.drives, std::nullopt,
                    std::nullopt, std::nullopt, audit.topTBWWriters, {}, language, generatedAt);
}

}  // namespace drevon::DiskHealthReportBuilder
