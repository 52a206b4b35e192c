#pragma once
// The common part of the test volumes on a failing medium: an image served by the failing-medium program on a loop
// device and mounted at the folder's "mnt". Needs root, FUSE and loop devices; where a step cannot be done the object
// says why, so the test can skip. Unmounted and detached at scope end.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Support/FailingMediumDevice.hpp"

namespace testsupport {

class FailingMediumVolume {
public:
    FailingMediumVolume(const FailingMediumVolume&) = delete;
    FailingMediumVolume& operator=(const FailingMediumVolume&) = delete;

    const std::optional<std::string>& unavailable() const { return unavailable_; }
    const std::filesystem::path& mountPoint() const { return mountPoint_; }

protected:
    explicit FailingMediumVolume(const std::filesystem::path& folder);
    ~FailingMediumVolume();

    // Serves `image` as a medium of `bytes` bytes with `access`; false, with the reason kept, when it cannot.
    bool attach(const std::filesystem::path& folder, std::uint64_t bytes, const std::filesystem::path& image,
                FailingMedium::Access access);
    // Mounts the attached medium's ext2 file system with the extra mount `options`; false, with the reason kept.
    bool mount(const std::vector<std::string>& options);

    std::optional<std::string> unavailable_;
    std::optional<FailingMediumDevice> device_;

private:
    std::filesystem::path mountPoint_;
    bool mounted_ = false;
};

}  // namespace testsupport
