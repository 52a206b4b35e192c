// drevon report --out <file>: the inspection of every drive written to a file, as the JSON bundle for
// a ".json" file and as the Turkish HTML report for any other.

#include <filesystem>
#include <string>
#include <vector>

#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/ExportFile.hpp"
#include "DrevonCore/Engine/DriveLoggedKernelErrors.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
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
    constexpr const char* kUsage = "Usage: drevon report --out <path.html|path.json>";
    const auto out = exportPathOption(args, "--out", kUsage, "Report export error: ");
    if (!out) exitWithUsage(kUsage);
    const auto path = std::filesystem::absolute(*out).lexically_normal();

    auto kernelLog = kernelLogBesideInspection();
    const auto reports = withLoggedKernelErrors(inspectDrives(), kernelLog.get());
    try {
        writeExportFile(path, reportContent(path, reports));
    } catch (const std::exception& error) {
        exitWithError("Report export error: ", error.what());
    }
    printLine("✅ Exported diagnostic report to " + path.string());
}

}  // namespace drevon::cli
