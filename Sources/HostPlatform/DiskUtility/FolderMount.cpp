#include "HostPlatform/DiskUtility/FolderMount.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace host {
namespace {

// Older C libraries lack the name; kernels before 6.8 leave the bit out of the answer.
#ifndef STATX_MNT_ID_UNIQUE
constexpr unsigned int STATX_MNT_ID_UNIQUE = 0x4000U;
#endif

}  // namespace

std::optional<FolderMount> folderMountOf(const std::string& folder) {
    struct statx info {};
    if (::statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID | STATX_MNT_ID_UNIQUE, &info) != 0 ||
        (info.stx_mask & (STATX_MNT_ID | STATX_MNT_ID_UNIQUE)) == 0) {
        return std::nullopt;
    }
    return FolderMount{info.stx_mnt_id, std::to_string(info.stx_dev_major) + ":" + std::to_string(info.stx_dev_minor),
                       (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0};
}

}  // namespace host
