#include "HostPlatform/DiagnosticReports.hpp"

#include <map>
#include <string>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"

namespace host {
namespace {

constexpr const char* kRecordedFolder = "DiagnosticReports";

// Ages in hours of the recorded reports, keyed by their path below the recorded folder
// ("system/Kernel-2024-11-18-091402.panic"). An unreadable table dates nothing.
std::map<std::string, double> recordedAges(const std::filesystem::path& recorded) {
    try {
        if (const auto text = readFileIfExists(recorded / "ages.json")) {
            return decodeJson<std::map<std::string, double>>(*text);
        }
    } catch (const std::exception&) {
    }
    return {};
}

std::optional<std::chrono::system_clock::time_point> fileDate(const std::filesystem::path& path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written));
}

}  // namespace

std::vector<std::filesystem::path> diagnosticReportFolders() {
    if (const auto machine = simulatedMachineRoot()) {
        return {*machine / kRecordedFolder / "system", *machine / kRecordedFolder / "user"};
    }
    return {"/Library/Logs/DiagnosticReports", paths::home() / "Library/Logs/DiagnosticReports"};
}

std::optional<std::vector<DiagnosticReportEntry>> listDiagnosticReportFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return std::nullopt;

    std::optional<std::filesystem::path> recorded;
    std::map<std::string, double> ages;
    if (const auto machine = simulatedMachineRoot()) {
        const auto relative = folder.lexically_normal().lexically_relative(*machine / kRecordedFolder);
        if (!relative.empty() && *relative.begin() != "..") {
            recorded = *machine / kRecordedFolder;
            ages = recordedAges(*recorded);
        }
    }
    const auto now = std::chrono::system_clock::now();

    std::vector<DiagnosticReportEntry> entries;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        DiagnosticReportEntry entry;
        entry.path = it->path();
        std::error_code statusError;
        entry.isRegularFile = std::filesystem::is_regular_file(it->symlink_status(statusError));
        entry.modifiedAt = fileDate(entry.path);
        if (recorded) {
            const auto key = entry.path.lexically_relative(*recorded).generic_string();
            // Up to a century back: anything else is no age a report could have.
            if (const auto age = ages.find(key); age != ages.end() && age->second >= 0 && age->second <= 876'600) {
                entry.modifiedAt = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                             std::chrono::duration<double, std::ratio<3600>>(age->second));
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace host
