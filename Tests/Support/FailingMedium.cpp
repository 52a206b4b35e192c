/*
 * Runs the failing-medium program as a server and talks to it through two files: the faults file,
 * rewritten here for each change, and the reads log, parsed on request. The constructor returns
 * once the medium's file shows up under the mount point or the wait is given up. Without root or
 * /dev/fuse no server is started, and the destructor has nothing to take down.
 */
#include "Support/FailingMedium.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/TempDir.hpp"

namespace testsupport {

namespace fs = std::filesystem;

FailingMedium::FailingMedium(const fs::path& folder, std::uint64_t bytes, std::chrono::milliseconds delayPerRead,
                             const std::optional<fs::path>& image, Access access,
                             const std::optional<WriteCache>& cache)
    : mountPoint_(folder / "mount"), faults_(folder / "faults"), readsLog_(folder / "reads") {
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
        unavailable_ = "needs root and /dev/fuse";
        return;
    }
    fs::create_directories(mountPoint_);
    writeFile(faults_, "");
    std::vector<std::string> arguments{mountPoint_.string(), std::to_string(bytes), faults_.string(),
                                       std::to_string(delayPerRead.count())};
    // Arguments go by position: "-" stands in for a missing image so that the reads log stays the
    // sixth.
    arguments.push_back(image ? image->string() : "-");
    arguments.push_back(readsLog_.string());
    if (access == Access::writable) arguments.push_back("rw");
    if (cache) {
        // Joined by colons: 1000 fast bytes, then 500 bytes a second, gives "1000:500.000000". A
        // stretch held from 200 for 300 bytes at 50 a second appends ":200:300:50.000000".
        auto speeds = std::to_string(cache->fastBytes) + ":" + std::to_string(cache->slowBytesPerSecond);
        if (cache->heldBytes > 0) {
            speeds += ":" + std::to_string(cache->heldFrom) + ":" + std::to_string(cache->heldBytes) + ":" +
                      std::to_string(cache->heldBytesPerSecond);
        }
        arguments.push_back(speeds);
    }
    server_.emplace(fs::path(buildpaths::testProgramsDir) / "failing-medium", arguments);
    // The server object stays set after a failed wait, so the destructor still ends the process.
    if (!waitForMedium()) unavailable_ = "the medium could not be mounted here";
}

FailingMedium::~FailingMedium() {
    if (!server_) return;
    // Lets held reads return first, since a file still in use can keep the unmount from
    // succeeding.
    injectFaults({});
    runProgram("/usr/bin/fusermount3", {"-u", mountPoint_.string()});
    ::kill(server_->pid(), SIGTERM);
    // Waits without a time limit until the server has ended, and reaps it.
    server_->finish();
}

void FailingMedium::injectFaults(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& faults) const {
    setFaults(faults, "");
}

void FailingMedium::failWrites(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) const {
    setFaults(ranges, " write");
}

void FailingMedium::holdReads(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) const {
    setFaults(ranges, " hold");
}

void FailingMedium::setFaults(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges,
                              const char* kind) const {
    std::string text;
    for (const auto& [offset, length] : ranges) {
        // One line for each range: failing writes to 512 bytes at 4096 gives "4096 512 write", and
        // a failing read has no word after the numbers.
        text += std::to_string(offset) + " " + std::to_string(length) + kind + "\n";
    }
    writeFile(faults_, text);
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> FailingMedium::reads() const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reads;
    // A log that does not exist yet counts as no reads.
    std::istringstream lines(fs::exists(readsLog_) ? readFile(readsLog_) : std::string());
    std::uint64_t offset = 0, length = 0;
    while (lines >> offset >> length) reads.emplace_back(offset, length);
    return reads;
}

int FailingMedium::readsTouching(std::uint64_t offset, std::uint64_t length) const {
    int count = 0;
    // Ranges exclude their end: a read of 4096 bytes at 0 does not touch offset 4096, but one at
    // 4096 touches 100 bytes at 4000, as 4096 < 4100.
    for (const auto& [at, size] : reads()) count += at < offset + length && offset < at + size ? 1 : 0;
    return count;
}

bool FailingMedium::waitForMedium() const {
    // Up to 500 tries 10 ms apart, about five seconds, cut short when the server ends early.
    for (int attempt = 0; attempt < 500 && !server_->hasEnded(); ++attempt) {
        struct stat status {};
        if (::stat(file().c_str(), &status) == 0 && status.st_size > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace testsupport
