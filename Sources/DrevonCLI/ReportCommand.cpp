// drevon report --out <file>: the inspection of every drive written to a file, as the JSON bundle for
// a ".json" file and as the Turkish HTML report for any other.

#include <filesystem>
#include <string>
#include <vector>

#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon::cli {
namespace {

// The JSON bundle for a ".json" path (in any case), else the Turkish HTML page.
std::string reportContent(const std::filesystem::path& path, const std::vector<DriveDiagnosticReport>& reports) {
    if (host::lowercased(path.extension().string()) == ".json") {
        const auto json = DiskHealthReportBuilder::buildJSONData(reports, std::nullopt, std::nullopt, std::nullopt);
        return std::string(json.begin(), json.end());
    }
    return DiskHealthReportBuilder::buildHTML(reports, std::nullopt, std::nullopt, std::nullopt, {}, {},
                                              vyra::VyraLanguage::tr);
}

}  // namespace

void DrevonCLI::runReport(const CommandArguments& args) {
    const auto out = args.value("--out");
    if (!out) exitWithUsage("Usage: drevon report --out <path.html|path.json>");
    const auto path = std::filesystem::absolute(*out).lexically_normal();

    const auto reports = inspectDrives();
    try {
        const auto content = reportContent(path, reports);
        // An interruption lets the write finish rather than leave a half-made temporary file.
        CommandInterruption::whileCancellable([&] { host::writeFileAtomically(path, content); });
    } catch (const std::exception& error) {
        exitWithError("Report export error: ", error.what());
    }
    printLine("✅ Exported diagnostic report to " + path.string());
}

}  // namespace drevon::cli
