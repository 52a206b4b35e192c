/*
 * Carries the shared state of a test volume from root check to attach to mount, each step
 * recording in `unavailable_` why it could not be done. A derived class calls `attach` before
 * `mount`, which needs the device's kernel name.
 */
#include "DrevonCoreTests/Support/FailingMediumVolume.hpp"

#include <unistd.h>

#include "Support/BundleProgram.hpp"

namespace testsupport {

FailingMediumVolume::FailingMediumVolume(const std::filesystem::path& folder) : mountPoint_(folder / "mnt") {
    if (::geteuid() != 0) unavailable_ = "a failing volume needs root";
}

FailingMediumVolume::~FailingMediumVolume() {
    // Runs before the members are destroyed, so the file system is unmounted while `device_` still
    // serves it. A volume that never mounted skips this.
    if (mounted_) runProgram("/usr/bin/umount", {"--", mountPoint_.string()});
}

bool FailingMediumVolume::attach(const std::filesystem::path& folder, std::uint64_t bytes,
                                 const std::filesystem::path& image, FailingMedium::Access access) {
    device_.emplace(folder / "medium", bytes, std::chrono::milliseconds(0), image, access);
    unavailable_ = device_->unavailable();
    return !unavailable_;
}

bool FailingMediumVolume::mount(const std::vector<std::string>& options) {
    std::filesystem::create_directories(mountPoint_);
    auto arguments = options;
    arguments.insert(arguments.end(), {"-t", "ext2", "/dev/" + device_->kernelName(), mountPoint_.string()});
    const auto mounted = runProgram("/usr/bin/mount", arguments);
    if (mounted.exitCode != 0) {
        unavailable_ = "mount failed: " + mounted.standardError;
        return false;
    }
    mounted_ = true;
    return true;
}

}  // namespace testsupport
