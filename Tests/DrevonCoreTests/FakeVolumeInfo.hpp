/*
 * Answers every volume query with one preset result, so code that takes a host::VolumeInfoSource
 * can be tested without touching a disk.
 */
#pragma once
// A volume whose free space and read-only flag the test decides.

#include <memory>
#include <optional>

#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace testsupport {

class FakeVolumeInfo : public host::VolumeInfoSource {
public:
    // Passing nullopt makes volumeOf report that it has no volume information, whatever the path.
    explicit FakeVolumeInfo(std::optional<host::VolumeInfo> volume) : volume_(std::move(volume)) {}

    static std::shared_ptr<FakeVolumeInfo> withFreeMiB(std::int64_t mebibytes, bool readOnly = false) {
        host::VolumeInfo volume;
        volume.availableBytes = mebibytes * 1'048'576;
        volume.readOnly = readOnly;
        return std::make_shared<FakeVolumeInfo>(volume);
    }

    std::optional<host::VolumeInfo> volumeOf(const std::filesystem::path&) override { return volume_; }

private:
    std::optional<host::VolumeInfo> volume_;
};

}  // namespace testsupport
