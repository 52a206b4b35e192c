#pragma once
// A small ext2 volume, mounted read-write, on a medium that refuses writes from a chosen offset on: data written
// there sits in the page cache until it is written back, and then fails, as on a worn-out stick or card. The
// medium's start, where the file system keeps its own records, takes writes. Needs root, FUSE and loop devices;
// where it cannot be set up the object says why, so the test can skip. Unmounted and detached at scope end.

#include <cstdint>
#include <filesystem>

#include "DrevonCoreTests/Support/FailingMediumVolume.hpp"

namespace capacitytest {

class WriteFailingVolume : public testsupport::FailingMediumVolume {
public:
    WriteFailingVolume(const std::filesystem::path& folder, std::uint64_t failingFrom);
    ~WriteFailingVolume();
};

}  // namespace capacitytest
