/*
 * Finds the kernel's crash dumps on disk. One function names the folders to look in, and another
 * lists the records of a folder and of its direct sub-folders, keeping regular files by name
 * prefix and owner. A third recognises a pstore folder whose emptiness proves nothing, so that it
 * need not be taken for a machine without crashes.
 */
#include "HostPlatform/Linux/KernelCrashRecords.hpp"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace host {
namespace {

constexpr const char* kAssembledRecord = "dmesg.txt";

bool isRecordName(const std::string& name) { return name.starts_with("dmesg"); }

// The kernel's records are root's: a file another account put beside them (a crash folder may be open to all) holds
// words of its choosing. Only root's files and the caller's own are read.
bool isKernelOrOwnFile(const std::filesystem::path& path) {
    struct stat status {};
    // lstat looks at the link itself, so a link is judged by its own owner and not by its
    // target's; a file that cannot be examined is refused.
    return ::lstat(path.c_str(), &status) == 0 && (status.st_uid == 0 || status.st_uid == ::geteuid());
}

// The records lying directly in `folder`, and its sub-folders when `descend` is set.
std::optional<std::vector<std::filesystem::path>> recordsIn(const std::filesystem::path& folder, bool descend) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return std::nullopt;
    std::vector<std::filesystem::path> records;
    bool assembled = false;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        // A failure while advancing ends the walk but keeps what was found; only a folder that
        // cannot be opened gives none.
        if (error) break;
        std::error_code statusError;
        const auto status = it->symlink_status(statusError);
        const auto name = it->path().filename().string();
        if (std::filesystem::is_regular_file(status) && isRecordName(name) && isKernelOrOwnFile(it->path())) {
            records.push_back(it->path());
            assembled = assembled || name == kAssembledRecord;
        } else if (descend && std::filesystem::is_directory(status)) {
            // Passing false stops the descent after one level, and a sub-folder that cannot be
            // listed is skipped without failing the whole listing.
            if (const auto inner = recordsIn(it->path(), false)) records.insert(records.end(), inner->begin(), inner->end());
        }
    }
    if (assembled) {
        // Records from sub-folders are already in the list and were reduced by their own call, so
        // the parent check spares them: with dmesg.txt, dmesg-1 and 7/dmesg-2, only dmesg-1 goes.
        std::erase_if(records, [&](const std::filesystem::path& record) {
            return record.parent_path() == folder && record.filename() != kAssembledRecord;
        });
    }
    return records;
}

}  // namespace

std::vector<std::filesystem::path> kernelCrashRecordFolders(const LinuxRoot& root) {
    return {root / "sys/fs/pstore", root / "var/lib/systemd/pstore", root / "var/crash"};
}

bool isUnmountedPstore(const std::filesystem::path& folder) {
    // The type number statfs reports for a mounted pstore; any other number means the folder
    // belongs to the file system around it.
    constexpr decltype(statfs::f_type) kPstoreMagic = 0x6165676C;
    const auto normal = folder.lexically_normal();
    if (normal.filename() != "pstore" || normal.parent_path().filename() != "fs" ||
        normal.parent_path().parent_path().filename() != "sys") {
        return false;
    }
    struct statfs mounted {};
    if (::statfs(folder.c_str(), &mounted) != 0 || mounted.f_type == kPstoreMagic) return false;
    std::error_code error;
    return std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error) && !error;
}

std::optional<std::vector<std::filesystem::path>> listKernelCrashRecords(const std::filesystem::path& folder) {
    return recordsIn(folder, true);
}

}  // namespace host
