// The real tool's `drevon scan` on a served medium, interrupted at a read the test holds: the summary of a stopped
// scan says it was stopped, and vouches for nothing it did not read.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMedium.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kMiB = 1 << 20;

// Waits until `count` reads touching the range have been asked of the medium, or the program ended first.
bool waitForReads(const testsupport::FailingMedium& medium, const testsupport::RunningProgram& program,
                  std::uint64_t offset, std::uint64_t length, int count) {
    while (medium.readsTouching(offset, length) < count) {
        if (program.hasEnded()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Waits until the program has taken `signal` from its pending set (its signal watcher received it), or ended.
void waitUntilTaken(const testsupport::RunningProgram& program, int signal) {
    const auto status = fs::path("/proc") / std::to_string(program.pid()) / "status";
    for (;;) {
        std::ifstream in(status);
        std::string line;
        while (std::getline(in, line) && !line.starts_with("ShdPnd:")) {
        }
        if (program.hasEnded() || line.empty()) return;
        const auto pending = std::stoull(line.substr(line.find_first_not_of(" \t", 7)), nullptr, 16);
        if ((pending & (1ULL << (signal - 1))) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

testsupport::RunningProgram startScan(const std::vector<std::string>& arguments) {
    return testsupport::RunningProgram(fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon", arguments);
}

// Stopped while its first read waits: a few KiB of 16 MiB were read, far too little to call the medium healthy
// without saying how little (as the file scans do).
TEST(InterruptedScanSummary, ALittleReadBeforeTheStopIsNotCalledHealthy) {
    testsupport::TempDir dir("drevon-interrupted-summary");
    testsupport::FailingMedium medium(dir.path(), 16 * kMiB);
    if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
    medium.holdReads({{0, 4096}});
    auto scan = startScan({"scan", medium.file().string(), "--mode", "full"});
    ASSERT_TRUE(waitForReads(medium, scan, 0, 4096, 1));
    ::kill(scan.pid(), SIGINT);
    waitUntilTaken(scan, SIGINT);
    medium.injectFaults({});
    const auto run = scan.finish();
    EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.standardError;
    EXPECT_NE(run.standardOutput.find("Surface Scan Stopped"), std::string::npos) << run.standardOutput;
    EXPECT_EQ(run.standardOutput.find("Verdict:  HEALTHY:"), std::string::npos) << run.standardOutput;
}

// Stopped while a failed read of a file is narrowed down to its blocks: the run was interrupted, and says so.
TEST(InterruptedScanSummary, AStopDuringTheNarrowingOfAFileIsAStop) {
    testsupport::TempDir dir("drevon-interrupted-summary");
    testsupport::FailingMedium medium(dir.path(), 2 * kMiB, std::chrono::milliseconds(200));
    if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
    const std::uint64_t failedRead = kMiB;  // the fifth 256 KiB read of the file scan
    medium.injectFaults({{failedRead + 5 * 4096, 4096}});
    const auto csv = dir / "scan.csv";
    auto scan = startScan({"scan", medium.mountPoint().string(), "--mode", "files", "--csv-out", csv.string()});
    // The second read of that range is the first of the narrowing; every later one waits until the signal is sent.
    ASSERT_TRUE(waitForReads(medium, scan, failedRead, 262144, 2));
    medium.holdReads({{failedRead, 262144}});
    ::kill(scan.pid(), SIGINT);
    waitUntilTaken(scan, SIGINT);
    medium.injectFaults({{failedRead + 5 * 4096, 4096}});
    const auto run = scan.finish();
    EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.standardError;
    EXPECT_NE(run.standardOutput.find("Surface Scan Stopped"), std::string::npos) << run.standardOutput;
    EXPECT_EQ(run.standardOutput.find("Surface Scan Complete"), std::string::npos) << run.standardOutput;
}

}  // namespace
