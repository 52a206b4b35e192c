/*
 * Walks a folder tree depth first, staying on one file system, and offers each entry to a visitor
 * that can skip a subtree or stop the walk. An explicit stack of open listings replaces recursion.
 * Folders that cannot be listed go into the report and the walk continues beside them. Two helpers
 * answer whether a path is the root of a mounted volume and whether it lies in a system tree.
 */
#include "DrevonCore/Engine/VolumeTreeWalk.hpp"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

namespace drevon {
namespace {

constexpr std::array<std::string_view, 6> systemPrefixes = {"/dev", "/proc", "/sys", "/run",
                                                            "/System/Volumes/VM", "/private/var/vm"};

// A prefix must end at a path separator: "/dev" covers "/dev/sda" but not "/devices".
bool hasPrefix(std::string_view path, std::string_view prefix) {
    return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

// Kernel-made trees whose "files" are not data on a medium.
bool isVirtualFileSystem(const std::filesystem::path& path) {
    struct statfs info {};
    // A failed query counts as not virtual, leaving the walk to find out whether the folder can be
    // read.
    if (::statfs(path.c_str(), &info) != 0) return false;
    static constexpr std::array<unsigned long, 12> kMagic = {
        0x9fa0,      // proc
        0x62656572,  // sysfs
        0x1cd1,      // devpts
        0x27e0eb,    // cgroup
        0x63677270,  // cgroup2
        0x64626720,  // debugfs
        0x73636673,  // securityfs
        0x74726163,  // tracefs
        0xcafe4a11,  // bpf
        0x6e736673,  // nsfs
        0x42494e4d,  // binfmt_misc
        0x19800202,  // mqueue
    };
    const auto type = static_cast<unsigned long>(info.f_type);
    return std::find(kMagic.begin(), kMagic.end(), type) != kMagic.end();
}

// Read errors of the medium keep their folder and code, while others, such as a permission
// refusal, are only counted.
void countFailure(WalkReport& report, const std::filesystem::path& folder, const std::error_code& error) {
    if (isMediumReadError(error.value())) {
        report.failedFolders.push_back({folder, error.value()});
    } else {
        ++report.unreadableFolders;
    }
}

}  // namespace

std::optional<host::VolumeInfo> volumeRootedAt(const std::filesystem::path& path) {
    const auto normal = [](const std::filesystem::path& given) {
        std::error_code error;
        auto p = std::filesystem::absolute(given, error).lexically_normal();
        // Drops a trailing slash, so "/mnt/usb/" equals "/mnt/usb", while "/" stays as it is.
        return p.has_relative_path() && !p.has_filename() ? p.parent_path() : p;
    };
    const auto folder = normal(path);
    auto volume = host::volumeInfo(folder);
    if (!volume || normal(volume->mountPoint) != folder) return std::nullopt;
    return volume;
}

bool isSkippedSystemPath(std::string_view path, std::initializer_list<std::string_view> extra) {
    return std::ranges::any_of(systemPrefixes, [&](std::string_view prefix) { return hasPrefix(path, prefix); }) ||
           std::ranges::any_of(extra, [&](std::string_view prefix) { return hasPrefix(path, prefix); });
}

WalkReport walkVolumeTree(const std::filesystem::path& root, WalkOptions options,
                          const std::function<WalkStep(const std::filesystem::path&)>& visit) {
    namespace fs = std::filesystem;
    WalkReport report;
    struct stat rootStatus {};
    // stat follows a link given as the root, while lstat below keeps links inside the tree from
    // being entered.
    if (::stat(root.c_str(), &rootStatus) != 0 || !S_ISDIR(rootStatus.st_mode) || isVirtualFileSystem(root)) {
        return report;
    }
    // One listing per folder on the way down; a folder that fails to list ends only its own listing.
    struct Listing {
        fs::path folder;
        fs::directory_iterator entries;
    };
    std::vector<Listing> open;
    std::error_code error;
    open.push_back({root, fs::directory_iterator(root, error)});
    if (error) return report;
    report.started = true;

    while (!open.empty()) {
        auto& listing = open.back().entries;
        if (listing == fs::directory_iterator()) {
            open.pop_back();
            continue;
        }
        // Copied before the increment, which replaces the entry the iterator refers to.
        const fs::path path = listing->path();
        listing.increment(error);
        if (error) {
            countFailure(report, open.back().folder, error);
            // Ends this listing only. The entry already taken is still visited.
            listing = fs::directory_iterator();
        }
        // A hidden folder is passed over with everything in it.
        if (!options.includeHidden && path.filename().string().starts_with(".")) continue;

        const WalkStep step = visit(path);
        if (step == WalkStep::stop) return report;
        struct stat status {};
        // The device comparison keeps the walk out of other mounted volumes, though the visitor
        // has already seen the mount point itself.
        if (step == WalkStep::skipSubtree || ::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_dev != rootStatus.st_dev) {
            continue;
        }
        fs::directory_iterator inner(path, error);
        if (error) {
            countFailure(report, path, error);
            continue;
        }
        // Must stay last in the loop: growing the vector may invalidate the listing reference.
        open.push_back({path, std::move(inner)});
    }
    return report;
}

}  // namespace drevon
