#pragma once
// Recent kernel panic and diagnostic reports that point at the storage stack (NVMe controller,
// APFS, USB or block storage driver), each with the line of the report that gave it away.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "HostPlatform/HostBackend.hpp"

namespace drevon {

class StoragePanicForensicsScanner {
public:
    // This machine's report folders below `root` (tests give a folder of fake ones).
    explicit StoragePanicForensicsScanner(host::LinuxRoot root = {});

    // The storage-related reports of the last `withinDays` days (at least one) in `directories`, or
    // in the system's report folders when none are given; newest first, at most `maxResults`.
    // Only the first 32 KiB of a report are read (the last ones of a kernel crash record). Folders and files that cannot be read are
    // skipped; never fails.
    std::vector<StoragePanicEvent> scanRecentStoragePanics(
        const std::optional<std::vector<std::filesystem::path>>& directories, std::int64_t withinDays,
        std::int64_t maxResults) const;

    // The folders of `directories` (the system's report folders when none are given) that exist but this user
    // may not list, and a pstore folder with no pstore mounted on it: the reports in them were not looked at
    // (or could not be kept), so finding none says nothing of them.
    std::vector<std::filesystem::path> unreadableFolders(
        const std::optional<std::vector<std::filesystem::path>>& directories) const;

    // Whether any folder of `directories` (the system's report folders when none are given) could be listed and
    // is none of the unreadable ones: where none could (each closed, missing or without its file system), finding
    // no report checked nothing at all.
    bool readsAnyFolder(const std::optional<std::vector<std::filesystem::path>>& directories) const;

    // What is shown where reports went unread: "Panic reports not read in /sys/fs/pstore: listing needs root.",
    // and for a pstore folder with nothing mounted on it that no crash record could be kept there.
    static std::string foldersNotReadEN(const std::vector<std::filesystem::path>& folders);
    static std::string foldersNotReadTR(const std::vector<std::filesystem::path>& folders);
    // How much of the folders a look read, from its unreadable folders and whether any folder was read.
    static PanicFoldersRead foldersRead(const std::vector<std::filesystem::path>& unreadFolders, bool anyFolderRead);
    // The same for a whole look at the folders: and where no folder could be read at all, that no other was found
    // there. Empty where every folder was read.
    static std::string panicsNotReadEN(const std::vector<std::filesystem::path>& unreadFolders, bool anyFolderRead);
    static std::string panicsNotReadTR(const std::vector<std::filesystem::path>& unreadFolders, bool anyFolderRead);

    // The event a report stands for; none when it is not about storage. A report that is not a
    // panic counts only when it names an NVMe failure outright, and then as a warning. A kernel crash
    // record is a panic report whatever its name.
    static std::optional<StoragePanicEvent> classifyDiagnosticReportText(
        const std::string& fileName, const std::string& filePath, std::chrono::system_clock::time_point occurredAt,
        std::string_view content, bool isKernelCrashRecord = false);

private:
    static std::string extractSnippet(std::string_view keyword, std::string_view text);

    host::LinuxRoot root_;
};

}  // namespace drevon
