#pragma once
// The resource values of the volume that holds a path: capacity, free space (plain and for important
// work), whether it is read-only or internal, and its file-system type.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace host {

struct VolumeInfo {
    std::string mountPoint;
    std::int64_t capacityBytes = 0;
    std::int64_t availableBytes = 0;
    // The space the system would free for important work: available space plus what it may purge.
    std::int64_t importantAvailableBytes = 0;
    bool readOnly = false;
    bool internal = false;
    std::string fileSystemType;  // "ext4", "apfs", "msdos"
    // The kernel name of the one disk the volume lies on ("sdc", "loop7"); empty where it lies on none, on several
    // (a mirror, a volume group) or the disk cannot be told.
    std::string diskKernelName;
};

class VolumeInfoSource {
public:
    virtual ~VolumeInfoSource() = default;
    // None when the path's volume cannot be told (no such path, nothing mounted there).
    virtual std::optional<VolumeInfo> volumeOf(const std::filesystem::path& path) = 0;
};

// The backend of this process: the simulated machine's recorded values, else this machine's.
std::unique_ptr<VolumeInfoSource> makeVolumeInfoSource();

// The same, for one path.
std::optional<VolumeInfo> volumeInfo(const std::filesystem::path& path);

}  // namespace host
