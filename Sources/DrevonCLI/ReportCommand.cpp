// drevon report --out <file>: the inspection of every drive written to a file, as the JSON bundle for
// a ".json" file and as the Turkish HTML report for any other.

#include <filesystem>
#include <map>

#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon::cli {

void DrevonCLI::runReport(const CommandArguments& args) {
    const auto out = args.value("--out");
    if (!out) exitWithUsage("Usage: drevon report --out <path.html|path.json>");
    const auto path = std::filesystem::absolute(*out).lexically_normal();

    const auto reports = inspectDrives();
    try {
        if (host::lowercased(path.extension().string()) == ".json") {
            host::writeFileAtomically(
                path, DiskHealthReportBuilder::buildJSONData(reports, std::nullopt, std::nullopt, std::nullopt));
        } else {
            host::writeFileAtomically(path, DiskHealthReportBuilder::buildHTML(reports, std::nullopt, std::nullopt,
                                                                               std::nullopt, {}, {},
                                                                               vyra::VyraLanguage::tr));
        }
    } catch (const std::exception& error) {
        exitWithError("Report export error: ", error.what());
    }
    printLine("✅ Exported diagnostic report to " + path.string());
}

}  // namespace drevon::cli
