#pragma once
// A small ext2 volume, mounted read-write, on a medium that refuses writes from a chosen offset on: data written
// there sits in the page cache until it is written back, and then fails, as on a worn-out stick or card. The
// medium's start, where the file system keeps its own records, takes writes. Needs root, FUSE and loop devices;
// where it cannot be set up the object says why, so the test can skip. Unmounted and detached at scope end.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Support/FailingMediumDevice.hpp"

namespace capacitytest {

class WriteFailingVolume {
public:
    WriteFailingVolume(const std::filesystem::path& folder, std::uint64_t failingFrom);
    ~WriteFailingVolume();
    WriteFailingVolume(const WriteFailingVolume&) = delete;
    WriteFailingVolume& operator=(const WriteFailingVolume&) = delete;

    const std::optional<std::string>& unavailable() const { return unavailable_; }
    const std::filesystem::path& mountPoint() const { return mountPoint_; }

private:
    std::filesystem::path mountPoint_;
    std::optional<std::string> unavailable_;
    std::optional<testsupport::FailingMediumDevice> device_;
    bool mounted_ = false;
};

}  // namespace capacitytest
