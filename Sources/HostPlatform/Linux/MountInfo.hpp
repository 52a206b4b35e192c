#pragma once
// The mount table of /proc/self/mountinfo.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/HostBackend.hpp"

namespace host {

struct MountEntry {
    std::string deviceNumber;    // "major:minor" of the mounted file system
    std::string root;            // the folder of the file system mounted here ("/" for the whole)
    std::string mountPoint;
    std::string mountOptions;    // per-mount options ("rw,relatime")
    std::string fileSystemType;  // "ext4", "vfat", "fuse.sshfs"
    std::string source;          // "/dev/sdb1", "/dev/mapper/root", "tmpfs"
    std::string superOptions;    // per-file-system options

    bool isReadOnly() const;
    // The file system itself, whatever this mount's own options (a read-only bind of a volume mounted
    // read-write elsewhere is still written).
    bool isFileSystemReadOnly() const;
};

// Malformed lines are skipped. Octal escapes (\040 for a blank) in paths are decoded.
std::vector<MountEntry> parseMountInfo(std::string_view text);
std::vector<MountEntry> readMountInfo(const LinuxRoot& root);

// The entry that decides a mount point now: the last one mounted there (later mounts hide earlier ones).
const MountEntry* findMount(const std::vector<MountEntry>& mounts, std::string_view mountPoint);

// Whether `path` is `folder` or lies below it, compared component by component ("/a/b" is inside "/a" and
// "/", not inside "/a/bc").
bool pathIsInside(std::string_view path, std::string_view folder);

// The mount that holds `path` (an absolute, normalised path): the longest mount point that is the
// path itself or one of its parent folders, compared component by component.
const MountEntry* findMountContaining(const std::vector<MountEntry>& mounts, std::string_view path);

}  // namespace host
