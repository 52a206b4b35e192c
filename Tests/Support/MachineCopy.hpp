#pragma once
// A simulated machine copied into a test's folder with one mount point moved: whatever the machine recorded at
// `recordedMountPoint` is then at a real folder of the test, so tests can run work on that volume.

#include <filesystem>
#include <string>

namespace testsupport {

// Copies the machine `name` of Tests/Fixtures/machines to `destination` and replaces every mention of
// `recordedMountPoint` in its recorded tool outputs and volume values with `mountPoint`. Returns `destination`.
std::filesystem::path copyMachineWithMountPoint(const std::string& name, const std::string& recordedMountPoint,
                                                const std::filesystem::path& mountPoint,
                                                const std::filesystem::path& destination);

}  // namespace testsupport
