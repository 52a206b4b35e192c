#pragma once
// The folders the system writes kernel panic and diagnostic reports to, and their listing with the
// date each report was written.

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

namespace host {

struct DiagnosticReportEntry {
    std::filesystem::path path;
    bool isRegularFile = false;  // a link is not followed, so it never counts as one
    std::optional<std::chrono::system_clock::time_point> modifiedAt;
};

// The system-wide folder first, then the user's. This machine: the Mac folders
// "/Library/Logs/DiagnosticReports" and ~/Library/Logs/DiagnosticReports, which Linux does not
// have, so a scan finds nothing. A simulated machine: its DiagnosticReports/system and
// DiagnosticReports/user folders.
std::vector<std::filesystem::path> diagnosticReportFolders();

// The entries of one folder, hidden ones included, without descending; absent when the folder
// cannot be listed. A report recorded on a simulated machine is dated its age before now
// (DiagnosticReports/ages.json), so the recordings keep the recency they were recorded with.
std::optional<std::vector<DiagnosticReportEntry>> listDiagnosticReportFolder(const std::filesystem::path& folder);

}  // namespace host
