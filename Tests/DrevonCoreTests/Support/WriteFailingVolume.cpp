/*
 * Formats an image file as ext2, attaches and mounts it, and only then makes writes fail, so
 * formatting and mounting run on a medium that still takes them.
 */
#include "DrevonCoreTests/Support/WriteFailingVolume.hpp"

#include <fstream>

#include "Support/BundleProgram.hpp"

namespace capacitytest {
namespace {

constexpr std::uint64_t kVolumeBytes = 64 * 1024 * 1024;

}  // namespace

WriteFailingVolume::WriteFailingVolume(const std::filesystem::path& folder, std::uint64_t failingFrom)
    : FailingMediumVolume(folder) {
    if (unavailable_) return;
    const auto image = folder / "volume.img";
    // resize_file needs an existing file, so an empty one is created first.
    std::ofstream(image, std::ios::binary).close();
    std::filesystem::resize_file(image, kVolumeBytes);
    const auto made = testsupport::runProgram("/usr/sbin/mke2fs", {"-q", "-F", "-t", "ext2", "-b", "4096",
                                                                   image.string()});
    if (made.exitCode != 0) {
        unavailable_ = "mke2fs failed: " + made.standardError;
        return;
    }
    if (!attach(folder, kVolumeBytes, image, testsupport::FailingMedium::Access::writable) || !mount({})) return;
    // The pair is offset and length: failing from 16 MiB covers the last 48 MiB. An offset above
    // kVolumeBytes would wrap the unsigned length.
    device_->failWrites({{failingFrom, kVolumeBytes - failingFrom}});
}

// The medium takes writes again before the volume is unmounted, so the unmount's write-back succeeds.
WriteFailingVolume::~WriteFailingVolume() {
    if (device_ && !device_->unavailable()) device_->failWrites({});
}

}  // namespace capacitytest
