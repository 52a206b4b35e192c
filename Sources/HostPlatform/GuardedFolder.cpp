#include "HostPlatform/GuardedFolder.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HeldPathWalk.hpp"

namespace host {

namespace {

bool othersMayWrite(const struct stat& info) {
    // Members of a group other than root's are other users too.
    return (info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != 0);
}

// The kernel's own file systems, whose files are made up as they are read: a process's command line under /proc is a
// root-owned file in a root-owned folder with whatever text that process chose.
bool onKernelMadeFiles(int fd) {
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0) return true;
    switch (system.f_type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
            return true;
        default:
            return false;
    }
}

enum class Missing { refused, madeLater };

// Walks the absolute, link-free `path` from "/" on descriptors; each folder must be `user`'s or root's and writable by
// nobody else, except that one above the last may be writable by all with its sticky bit. With Missing::madeLater the
// path may stop short, in a folder only its owner may write to.
bool walkGuarded(const std::filesystem::path& path, uid_t user, Missing missing) {
    if (!path.is_absolute()) return false;
    FileDescriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!folder.isOpen() || ::fstat(folder.get(), &info) != 0) return false;
    for (const auto& part : path.relative_path()) {
        const auto name = part.string();
        if (name.empty() || name == ".") continue;
        if (name == "..") return false;  // never in a path made without links (canonical or lexically normal)
        const bool readyAbove = (info.st_uid == 0 || info.st_uid == user) && !othersMayWrite(info);
        const bool stickyAbove = (info.st_uid == 0 || info.st_uid == user) && (info.st_mode & S_ISVTX) != 0;
        if (!readyAbove && !stickyAbove) return false;
        FileDescriptor next(::openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isOpen()) return errno == ENOENT && missing == Missing::madeLater && readyAbove;
        if (::fstat(next.get(), &info) != 0) return false;
        if (!S_ISDIR(info.st_mode)) {
            // No way on, and none to re-point: what is made through `user`'s own file fails there.
            return missing == Missing::madeLater && !S_ISLNK(info.st_mode) && (info.st_uid == 0 || info.st_uid == user);
        }
        folder = std::move(next);
    }
    return (info.st_uid == 0 || info.st_uid == user) && !othersMayWrite(info);
}

}  // namespace

bool isGuardedFolder(const std::filesystem::path& folder, uid_t user) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(folder, error);
    if (error) return false;
    return walkGuarded(resolved, user, Missing::refused);
}

bool isGuardedPlace(const std::filesystem::path& folder, uid_t user) {
    return walkGuarded(folder.lexically_normal(), user, Missing::madeLater);
}

std::optional<std::string> readGuardedFile(const std::filesystem::path& path, uid_t user) {
    try {
        const auto end = walkPathWithoutLinks(path);
        if (!end.entry.isOpen() || !S_ISREG(end.status.st_mode) || end.status.st_uid != user ||
            othersMayWrite(end.status) || onKernelMadeFiles(end.entry.get())) {
            return std::nullopt;
        }
        struct stat folder {};
        if (::fstat(end.folder.get(), &folder) != 0 || (folder.st_uid != 0 && folder.st_uid != user) ||
            othersMayWrite(folder)) {
            return std::nullopt;
        }
        return readHeldFile(end.entry.get(), end.shown);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace host
