// drevon audit [--hours 2] [--out report.html|json|md] [--json]: the whole machine's graded storage
// audit, printed as Markdown or JSON, and exported to a file when asked.

#include <filesystem>
#include <string>

#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/ExportFile.hpp"
#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon::cli {
namespace {

// JSON for ".json", Markdown for ".md" and ".markdown" (in any case), else the English HTML page.
std::string exportContent(const std::filesystem::path& path, const SystemStorageAuditReport& audit) {
    const auto extension = host::lowercased(path.extension().string());
    if (extension == ".json") return host::encodeJson(audit);
    if (extension == ".md" || extension == ".markdown") return audit.toMarkdownSummary(false);
    return DiskHealthReportBuilder::buildAuditHTML(audit, vyra::VyraLanguage::en);
}

// With JSON on standard output, the export line goes to standard error, so the output stays one document.
void exportAudit(const std::string& out, const SystemStorageAuditReport& audit, bool printsJson) {
    const auto path = std::filesystem::absolute(out).lexically_normal();
    try {
        writeExportFile(path, exportContent(path, audit));
    } catch (const std::exception& error) {
        exitWithError("Audit export error: ", error.what());
    }
    const auto exported = "✅ Exported Full Storage Audit to " + path.string();
    if (printsJson) {
        printErrorLine(exported);
    } else {
        printLine(exported);
    }
}

}  // namespace

void DrevonCLI::runFullAudit(const CommandArguments& args) {
    const auto out =
        exportPathOption(args, "--out", "Usage: drevon audit [--hours 2] [--out report.html|json|md] [--json]",
                         "Audit export error: ");
    const auto audit = SystemStorageAuditEngine().runFullAudit(inspectionSettings(), args.integer("--hours", 2));
    const bool printsJson = args.hasFlag("--json");
    if (out) exportAudit(*out, audit, printsJson);
    if (printsJson) {
        printEncodedJson([&] { return host::encodeJson(audit); });
    } else {
        for (const auto& line : audit.markdownSummaryLines(false)) printLine(line);
    }
}

}  // namespace drevon::cli
