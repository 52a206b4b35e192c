#include "Support/FailingMediumDevice.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "BuildPaths.hpp"
#include "Support/TempDir.hpp"

namespace testsupport {

namespace fs = std::filesystem;

FailingMediumDevice::FailingMediumDevice(const fs::path& folder, std::uint64_t bytes)
    : mountPoint_(folder / "mount"), faults_(folder / "faults") {
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
        unavailable_ = "needs root and /dev/fuse";
        return;
    }
    fs::create_directories(mountPoint_);
    writeFile(faults_, "");
    server_.emplace(fs::path(buildpaths::testProgramsDir) / "failing-medium",
                    std::vector<std::string>{mountPoint_.string(), std::to_string(bytes), faults_.string()});
    if (!waitForMedium()) {
        unavailable_ = "the medium could not be mounted here";
        return;
    }
    device_.emplace(mountPoint_ / "medium");
    if (!device_->attached()) unavailable_ = device_->failure();
}

FailingMediumDevice::~FailingMediumDevice() {
    detach();
    if (!server_) return;
    runProgram("/usr/bin/fusermount3", {"-u", mountPoint_.string()});
    ::kill(server_->pid(), SIGTERM);
    server_->finish();
}

std::string FailingMediumDevice::kernelName() const { return device_ ? device_->kernelName() : std::string(); }

void FailingMediumDevice::injectFaults(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& faults) const {
    std::string text;
    for (const auto& [offset, length] : faults) text += std::to_string(offset) + " " + std::to_string(length) + "\n";
    writeFile(faults_, text);
}

bool FailingMediumDevice::detach() {
    if (!device_ || !device_->attached()) return true;
    return device_->detach();
}

bool FailingMediumDevice::waitForMedium() const {
    for (int attempt = 0; attempt < 500 && !server_->hasEnded(); ++attempt) {
        struct stat status {};
        if (::stat((mountPoint_ / "medium").c_str(), &status) == 0 && status.st_size > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace testsupport
