#pragma once
// A test's own ext4 image, made afresh and mounted read-write through a loop device, unmounted again at scope end
// (the loop device goes with the mount). Mounting needs root and loop devices; where it cannot be done the object
// says why, so the test can skip.

#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

class MountedImage {
public:
    MountedImage(const std::filesystem::path& image, const std::filesystem::path& mountPoint, std::int64_t megabytes);
    ~MountedImage();
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& mountPoint() const { return mountPoint_; }
    const std::string& failure() const { return failure_; }

    // Unmounts now (also done at scope end); true when the mount is gone.
    bool unmount();

private:
    std::filesystem::path mountPoint_;
    bool mounted_ = false;
    std::string failure_;
};

}  // namespace testsupport
