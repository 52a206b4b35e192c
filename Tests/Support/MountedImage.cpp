/*
 * Makes an ext4 image and mounts it. The root check, mkfs and mount come in that order, and the
 * first to fail leaves its reason in failure_ and ends the constructor. mounted_ is set after the
 * last step, and unmounting goes by it, so the destructor runs nothing for an image that was never
 * mounted or is already unmounted.
 */
#include "Support/MountedImage.hpp"

#include <unistd.h>

#include <fstream>

#include "Support/BundleProgram.hpp"

namespace testsupport {

MountedImage::MountedImage(const std::filesystem::path& image, const std::filesystem::path& mountPoint,
                           std::int64_t megabytes)
    : mountPoint_(mountPoint) {
    if (::geteuid() != 0) {
        failure_ = "mounting an image needs root";
        return;
    }
    // Opening truncates whatever an earlier file of this name held, so the resized image reads as
    // zeros.
    std::ofstream(image, std::ios::binary).close();
    std::filesystem::resize_file(image, static_cast<std::uintmax_t>(megabytes) << 20);
    const auto made = runProgram("/usr/sbin/mkfs.ext4", {"-q", "-F", image.string()});
    if (made.exitCode != 0) {
        failure_ = "mkfs.ext4 failed: " + made.standardError;
        return;
    }
    std::filesystem::create_directories(mountPoint);
    const auto mount = runProgram("/usr/bin/mount", {"-o", "loop", "--", image.string(), mountPoint.string()});
    if (mount.exitCode != 0) {
        failure_ = "mount failed: " + mount.standardError;
        return;
    }
    mounted_ = true;
}

MountedImage::~MountedImage() { unmount(); }

bool MountedImage::unmount() {
    if (!mounted_) return true;
    // mounted_ stays true when umount fails, so a later call or the destructor tries again.
    if (runProgram("/usr/bin/umount", {"--", mountPoint_.string()}).exitCode != 0) return false;
    mounted_ = false;
    return true;
}

}  // namespace testsupport
