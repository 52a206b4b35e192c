#pragma once
// A loop device's file system mounted by a test (read-write unless options say otherwise), unmounted again at
// scope end; and a writer that keeps a mounted volume busy.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "Support/BundleProgram.hpp"

namespace testsupport {

class MountedVolume {
public:
    MountedVolume(const std::string& device, std::filesystem::path at, const std::string& options = "rw")
        : at_(std::move(at)) {
        std::filesystem::create_directories(at_);
        const auto run = runProgram("/usr/bin/mount", {"-o", options, "--", device, at_.string()});
        failure_ = run.exitCode == 0 ? "" : "mount failed: " + run.standardError;
    }
    // Another program walking the machine's mounts (other tests list the disks meanwhile) may hold the mount for a
    // moment: the unmount is tried again for a while before it is given up.
    ~MountedVolume() {
        if (!failure_.empty()) return;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (runProgram("/usr/bin/umount", {"--", at_.string()}).exitCode == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    MountedVolume(const MountedVolume&) = delete;
    MountedVolume& operator=(const MountedVolume&) = delete;

    const std::string& failure() const { return failure_; }
    const std::filesystem::path& path() const { return at_; }

private:
    std::filesystem::path at_;
    std::string failure_;
};

// Writes files into a folder over and over until scope end, as a program busy on a volume would.
class BusyWriter {
public:
    explicit BusyWriter(const std::filesystem::path& folder)
        : thread_([folder](std::stop_token stop) {
              for (int n = 0; !stop.stop_requested(); n = (n + 1) % 16) {
                  std::ofstream(folder / ("file-" + std::to_string(n)), std::ios::binary)
                      << std::string(256 << 10, static_cast<char>('a' + n));
              }
          }) {}

private:
    std::jthread thread_;
};

}  // namespace testsupport
