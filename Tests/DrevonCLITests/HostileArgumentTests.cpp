// Every command run with the paths an attacker or an unlucky user might give it: each ends with its own
// error line and exit status, never with an abort, and none waits on a FIFO.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "DrevonCLI/CommandTable.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kMacMini = "mac-mini-usb-ssd-failing-hdd";

// The arguments that hand `path` to `word` where it takes a path (or its first argument otherwise).
std::vector<std::string> argumentsWith(const std::string& word, const std::string& path) {
    // These two are given the path as the value of --out, so it is tried as a place to write.
    if (word == "report" || word == "audit") return {word, "--out", path};
    return {word, path};
}

TEST(HostileArguments, NoPathEndsACommandInAnAbort) {
    testsupport::TempDir dir("drevon-hostile");
    // Each link names the other relative to the folder, so following either one never reaches a
    // file and the system gives up with an error.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    // 300 letters exceed the 255 that common file systems allow in one name, so even looking this
    // path up fails.
    const std::vector<std::string> paths{"", (dir / "loop-a").string(), (dir / std::string(300, 'n')).string()};
    // Kept by hand, unlike the command table: a command missing here still runs with every path,
    // but its answer to an empty one goes unchecked.
    const std::vector<std::string> takingPaths{"scan",      "verify",   "verify-capacity", "consistency", "cache-cliff",
                                               "seek-test", "blockers", "label",           "report",      "audit"};

    for (const auto& command : drevon::cli::commandTable()) {
        const std::string word(command.word);
        for (const auto& path : paths) {
            SCOPED_TRACE(word + " " + path.substr(0, 40));
            const auto run = testsupport::runBundleProgram("MacOS/drevon", argumentsWith(word, path),
                                                           testsupport::onSimulatedMachine(kMacMini));
            // An uncaught exception ends in abort, which shows as a signal here. Status 0 is
            // accepted below because a command may ignore the argument.
            EXPECT_EQ(run.terminatingSignal, 0);
            EXPECT_TRUE(run.exitCode >= 0 && run.exitCode <= 2) << run.exitCode << "\n" << run.standardError;
            EXPECT_EQ(run.standardError.find("terminate called"), std::string::npos) << run.standardError;
            const bool takesPath = std::find(takingPaths.begin(), takingPaths.end(), word) != takingPaths.end();
            // An empty path counts as a usage mistake, hence status 2; the loop and the long name
            // may end with any status from 0 to 2.
            if (takesPath && path.empty()) {
                EXPECT_EQ(run.exitCode, 2);
                EXPECT_TRUE(run.standardError.starts_with("Usage: drevon ")) << run.standardError;
            }
        }
    }
}

TEST(HostileArguments, AFifoIsRefusedAsASourceWithoutWaitingForAWriter) {
    testsupport::TempDir dir("drevon-hostile");
    const auto fifo = dir / "fifo";
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nothing
    // here does.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string errorPrefix;
    };
    const Case cases[] = {
        {{"scan", fifo.string()}, "Surface scan error: "},
        {{"scan", fifo.string(), "--mode", "full"}, "Surface scan error: "},
        {{"consistency", fifo.string()}, "Consistency check error: "},
        {{"seek-test", fifo.string()}, "Random seek profile error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto run = testsupport::runBundleProgramWithin(std::chrono::seconds(60), "MacOS/drevon", c.arguments);
        // An empty result means the 60 seconds ran out; the assertion leaves the test before the
        // lines below dereference it.
        ASSERT_TRUE(run) << "still waiting on the FIFO";
        EXPECT_EQ(run->exitCode, 1);
        EXPECT_TRUE(run->standardError.starts_with(c.errorPrefix)) << run->standardError;
    }
}

}  // namespace
