#include "HostPlatform/GuardedFolder.hpp"

#include <sys/stat.h>

#include <system_error>

namespace host {

bool isGuardedFolder(const std::filesystem::path& folder, uid_t user) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(folder, error);
    if (error) return false;
    bool innermost = true;
    for (auto current = resolved;; current = current.parent_path()) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
        if (info.st_uid != 0 && info.st_uid != user) return false;
        // Members of a group other than root's are other users too.
        const bool othersMayWrite = (info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != 0);
        if (othersMayWrite && (innermost || (info.st_mode & S_ISVTX) == 0)) return false;
        if (current == current.parent_path()) return true;
        innermost = false;
    }
}

}  // namespace host
