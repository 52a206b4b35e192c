/*
 * Turns a node's group and permission bits into the advice shown to a user who may not read it;
 * device paths go through the disk aliases first.
 */
#include "HostPlatform/Devices/NodeReadAdvice.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "HostPlatform/Disks/DiskAliases.hpp"

namespace host {

std::optional<std::string> readingGroupOf(const std::filesystem::path& node) {
    struct stat info {};
    // A node that cannot be examined also gives none, so the advice falls back to root alone.
    if (::stat(node.c_str(), &info) != 0 || info.st_gid == 0 || (info.st_mode & S_IRGRP) == 0) return std::nullopt;
    const long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    // sysconf answers -1 when it has no size to suggest, hence the fixed one.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->gr_name == nullptr) {
        // A group without a name entry is shown by its number, such as 1001.
        return std::to_string(info.st_gid);
    }
    return std::string(found->gr_name);
}

std::optional<std::string> readingGroupOfDevice(std::string_view devicePath) {
    const auto resolved = makeDiskAliases()->resolveDevicePath(devicePath);
    return readingGroupOf(resolved ? resolved->path : std::filesystem::path(devicePath));
}

namespace {

std::string adviceFor(const std::optional<std::string>& group) {
    return group ? "run as root or as a member of the " + *group + " group" : "run as root";
}

}  // namespace

std::string readAdviceFor(const std::filesystem::path& node) { return adviceFor(readingGroupOf(node)); }

std::string readAdviceForDevice(std::string_view devicePath) { return adviceFor(readingGroupOfDevice(devicePath)); }

}  // namespace host
