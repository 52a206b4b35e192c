/*
 * Walks a directory tree on one file system and hands each entry to a callback that can prune or
 * stop. The root is checked before the first entry, and each directory's device is compared with
 * the root's. The path test for system folders is separate: walkTree() does not call it, so a
 * callback that wants those folders skipped must apply it.
 */
#include "DrevonCore/Engine/SurfaceTreeWalk.hpp"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <array>

namespace drevon {
namespace {

constexpr std::array<std::string_view, 6> systemPrefixes = {"/dev", "/proc", "/sys", "/run",
                                                            "/System/Volumes/VM", "/private/var/vm"};

// The next character must end the name: "/dev" matches "/dev/sda" but not "/devices".
bool hasPrefix(std::string_view path, std::string_view prefix) {
    return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

// Kernel and pseudo file systems: their files are not on any medium.
bool isVirtualFileSystem(const std::filesystem::path& path) {
    struct statfs info {};
    // When the type cannot be read, the root counts as an ordinary file system.
    if (::statfs(path.c_str(), &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x9fa0:      // proc
        case 0x62656572:  // sysfs
        case 0x1cd1:      // devpts
        case 0x64626720:  // debugfs
        case 0x74726163:  // tracefs
        case 0x27e0eb:    // cgroup
        case 0x63677270:  // cgroup2
        case 0x73636673:  // securityfs
        case 0x6e736673:  // nsfs
        case 0xcafe4a11:  // bpf
        case 0x42494e4d:  // binfmt_misc
            return true;
        default: return false;
    }
}

}  // namespace

// Compares text alone, so a relative path or a link leading into one of these folders does not
// match.
bool isSkippedSystemPath(std::string_view path, std::initializer_list<std::string_view> extra) {
    for (const auto prefix : systemPrefixes) {
        if (hasPrefix(path, prefix)) return true;
    }
    for (const auto prefix : extra) {
        if (hasPrefix(path, prefix)) return true;
    }
    return false;
}

bool walkTree(const std::filesystem::path& root,
              const std::function<WalkStep(const std::filesystem::directory_entry&, bool& pruned)>& visit) {
    struct stat rootInfo {};
    if (::stat(root.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode) || isVirtualFileSystem(root)) return false;
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
    if (error) return false;
    // An error on the way ends the walk but still returns true, since false is kept for a walk
    // that never started.
    for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) return true;
        const auto& entry = *it;
        bool pruned = false;
        struct stat info {};
        const bool known = ::lstat(entry.path().c_str(), &info) == 0;
        // A mount point is still visited, with `pruned` already set so the callback can see it.
        if (known && S_ISDIR(info.st_mode) && info.st_dev != rootInfo.st_dev) pruned = true;
        if (visit(entry, pruned) == WalkStep::stop) return true;
        // lstat reports a link as a link, so recursion is switched off for real directories alone.
        if (pruned && known && S_ISDIR(info.st_mode)) it.disable_recursion_pending();
    }
    return true;
}

}  // namespace drevon
