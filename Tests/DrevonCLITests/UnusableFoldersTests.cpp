// An account whose temporary and cache folders exist but cannot hold its files (a folder it may not write, the
// kernel's /proc, a file where a folder should be), with no session folder, no home and "/" as its working folder:
// every program that looks at the disks ends in words, never in an abort.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/OrdinaryAccountRun.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(UnusableFolders, EveryProgramEndsInWords) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    testsupport::TempDir place("drevon-unusable-folders");
    testsupport::makeFolder(place / "roots", 0, 0755);
    testsupport::writeFile(place / "roots/file", "not a folder");
    ::chmod(place.path().c_str(), 0755);
    const std::vector<std::string> unusable{(place / "roots").string(), "/proc", (place / "roots/file").string()};
    const std::vector<std::vector<std::string>> commands{
        {"MacOS/drevon", "status"},   {"MacOS/drevon", "check"},    {"MacOS/drevon", "triage"},
        {"MacOS/drevon", "audit"},    {"MacOS/drevon", "selftest"}, {"MacOS/drevon", "label", "disk0"},
        {"MacOS/drevon", "baseline"}, {"MacOS/drevon", "report", "--out", (place / "report.json").string()},
        {"Resources/bin/diskutil", "list"},
    };
    for (const auto& folder : unusable) {
        testsupport::ProgramOptions options;
        options.environment = {{"TMPDIR", folder},     {"XDG_CACHE_HOME", folder}, {"XDG_RUNTIME_DIR", ""},
                               {"HOME", "/nonexistent"}, {"XDG_DATA_HOME", ""},      {"XDG_CONFIG_HOME", ""}};
        options.workingDirectory = "/";
        for (const auto& command : commands) {
            SCOPED_TRACE(folder + ": " + command[0] + " " + command[1]);
            const auto run = testsupport::runAsNobody(fs::path(buildpaths::bundleDir) / "Contents" / command[0],
                                                      {command.begin() + 1, command.end()}, {}, options);
            EXPECT_EQ(run.terminatingSignal, 0) << run.standardError;
            EXPECT_NE(run.exitCode, 128 + SIGABRT) << run.standardError;
            // A program that could not do its work says why.
            EXPECT_TRUE(run.exitCode == 0 || !run.standardError.empty()) << run.exitCode;
        }
    }
}

}  // namespace
