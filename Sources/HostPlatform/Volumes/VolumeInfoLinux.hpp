#pragma once

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/FileSystemSpace.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace host {

// statvfs and the mount table. Linux keeps no purgeable space, so the space for important work is the
// available space.
class LinuxVolumeInfo : public VolumeInfoSource {
public:
    explicit LinuxVolumeInfo(LinuxRoot root = {}, FileSystemSpaceProbe probeSpace = statFileSystem);

    std::optional<VolumeInfo> volumeOf(const std::filesystem::path& path) override;

private:
    LinuxRoot root_;
    FileSystemSpaceProbe probeSpace_;
};

}  // namespace host
