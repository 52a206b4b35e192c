#pragma once
// The folders the system writes kernel panic and diagnostic reports to, their listing with the date
// each report was written, and reading a report.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "HostPlatform/HostBackend.hpp"

namespace host {

struct DiagnosticReportEntry {
    std::filesystem::path path;
    bool isRegularFile = false;  // a link is not followed, so it never counts as one
    std::optional<std::chrono::system_clock::time_point> modifiedAt;
    // A kernel crash record of this machine (a pstore or kdump dmesg): a panic report whatever its name,
    // dated when the record was written, and read from its end, where the crash is.
    bool isKernelCrashRecord = false;
};

// This machine: where Linux keeps the kernel's crash records (pstore, systemd-pstore's archive, kdump;
// see KernelCrashRecords.hpp), below `root`. A simulated machine: its DiagnosticReports/system and
// DiagnosticReports/user folders.
std::vector<std::filesystem::path> diagnosticReportFolders(const LinuxRoot& root = {});

// The entries of one folder, hidden ones included, without descending; absent when the folder
// cannot be listed. A crash-record folder of this machine lists its records instead, those in its
// per-crash sub-folders included. A report recorded on a simulated machine is dated its age before
// now (DiagnosticReports/ages.json), so the recordings keep the recency they were recorded with.
std::optional<std::vector<DiagnosticReportEntry>> listDiagnosticReportFolder(const std::filesystem::path& folder,
                                                                            const LinuxRoot& root = {});

// Whether `folder` exists but this user may not list it (pstore's folder is root's alone on most systems).
bool isFolderClosedToUser(const std::filesystem::path& folder);

// At most `limit` bytes of a report: its first ones, or, for a kernel crash record, its last ones from
// the first whole line on. None when it cannot be opened or read, or is no regular file.
std::optional<std::vector<std::uint8_t>> readDiagnosticReport(const DiagnosticReportEntry& entry, std::size_t limit);

}  // namespace host
