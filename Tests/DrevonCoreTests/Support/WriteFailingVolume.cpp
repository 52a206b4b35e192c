#include "DrevonCoreTests/Support/WriteFailingVolume.hpp"

#include <unistd.h>

#include <fstream>

#include "Support/BundleProgram.hpp"

namespace capacitytest {
namespace {

constexpr std::uint64_t kVolumeBytes = 64 * 1024 * 1024;

}  // namespace

WriteFailingVolume::WriteFailingVolume(const std::filesystem::path& folder, std::uint64_t failingFrom)
    : mountPoint_(folder / "mnt") {
    if (::geteuid() != 0) {
        unavailable_ = "a failing volume needs root";
        return;
    }
    const auto image = folder / "volume.img";
    std::ofstream(image, std::ios::binary).close();
    std::filesystem::resize_file(image, kVolumeBytes);
    const auto made = testsupport::runProgram("/usr/sbin/mke2fs", {"-q", "-F", "-t", "ext2", "-b", "4096",
                                                                   image.string()});
    if (made.exitCode != 0) {
        unavailable_ = "mke2fs failed: " + made.standardError;
        return;
    }
    device_.emplace(folder / "medium", kVolumeBytes, std::chrono::milliseconds(0), image,
                    testsupport::FailingMedium::Access::writable);
    if (device_->unavailable()) {
        unavailable_ = device_->unavailable();
        return;
    }
    std::filesystem::create_directories(mountPoint_);
    const auto mount = testsupport::runProgram("/usr/bin/mount", {"-t", "ext2", "/dev/" + device_->kernelName(),
                                                                  mountPoint_.string()});
    if (mount.exitCode != 0) {
        unavailable_ = "mount failed: " + mount.standardError;
        return;
    }
    mounted_ = true;
    device_->failWrites({{failingFrom, kVolumeBytes - failingFrom}});
}

WriteFailingVolume::~WriteFailingVolume() {
    if (device_ && !device_->unavailable()) device_->failWrites({});
    if (mounted_) testsupport::runProgram("/usr/bin/umount", {"--", mountPoint_.string()});
}

}  // namespace capacitytest
