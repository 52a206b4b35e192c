#pragma once
// A block device with bad sectors, or a slow one: a failing medium (see FailingMedium.hpp) attached read-only to a
// loop device.
// Where it cannot be set up the object says why, so the test can skip. Everything is taken down again at scope end.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Support/AttachedImage.hpp"
#include "Support/FailingMedium.hpp"

namespace testsupport {

class FailingMediumDevice {
public:
    // Serves a medium of `bytes` bytes from below `folder`, with the delay, image, access and write cache of
    // FailingMedium; a writable medium is attached writable.
    FailingMediumDevice(const std::filesystem::path& folder, std::uint64_t bytes,
                        std::chrono::milliseconds delayPerRead = std::chrono::milliseconds(0),
                        const std::optional<std::filesystem::path>& image = std::nullopt,
                        FailingMedium::Access access = FailingMedium::Access::readOnly,
                        const std::optional<FailingMedium::WriteCache>& cache = std::nullopt);
    ~FailingMediumDevice();
    FailingMediumDevice(const FailingMediumDevice&) = delete;
    FailingMediumDevice& operator=(const FailingMediumDevice&) = delete;

    // Why the device could not be set up; none when it is there.
    const std::optional<std::string>& unavailable() const { return unavailable_; }
    // The loop device's kernel name, such as loop7.
    std::string kernelName() const;

    // From now on every read touching one of these (offset, length) ranges fails with EIO.
    void injectFaults(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& faults) const {
        medium_.injectFaults(faults);
    }

    // From now on every read touching one of these ranges never returns, until the faults are set anew.
    void holdReads(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) const {
        medium_.holdReads(ranges);
    }

    // From now on every write touching one of these ranges fails with EIO.
    void failWrites(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) const {
        medium_.failWrites(ranges);
    }

    const FailingMedium& medium() const { return medium_; }

    // Detaches the loop device now (also done at scope end); true when it let go of the medium.
    bool detach();

private:
    FailingMedium medium_;
    std::optional<std::string> unavailable_;
    std::optional<AttachedImage> device_;
};

}  // namespace testsupport
