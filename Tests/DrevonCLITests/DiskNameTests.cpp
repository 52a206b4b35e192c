// Every command that takes a disk takes every name of it: its alias, its device name, its /dev paths, with
// spaces around the name trimmed. Commands that cover physical drives only say so of a disk image's names.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Support/AttachedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;
using testsupport::drevon;
using testsupport::drevonOn;

// Its internal boot disk is disk0; disk4 is an attached disk image whose volume disk4s1 is mounted at
// "/Volumes/Drevon Tools".
const std::string kMacBookAir = "macbook-air-disk-image";

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(DiskNames, EveryFormOfADiskNameIsTheDisk) {
    testsupport::TempDir data("drevon-names");
    ProgramOptions options;
    options.environment["XDG_DATA_HOME"] = data.path().string();
    struct Case {
        std::vector<std::string> command;  // the name goes last
        std::vector<std::string> names;
    };
    const std::vector<Case> cases{
        {{"status"}, {"disk0", "/dev/rdisk0", " disk0\n"}},
        {{"triage"}, {"disk0", "  /dev/disk0"}},
        {{"label"}, {"disk0", "disk0 "}},
        {{"blockers"}, {"disk4", " /dev/rdisk4", "disk4s1"}},
        {{"scan"}, {"disk4", "disk4 ", "/dev/disk4"}},
        {{"verify"}, {"disk3s1", "disk3s1 "}},
    };
    for (const auto& c : cases) {
        std::optional<std::string> first;
        for (const auto& name : c.names) {
            auto arguments = c.command;
            arguments.push_back(name);
            SCOPED_TRACE(::testing::PrintToString(arguments));
            const auto run = drevonOn(kMacBookAir, arguments, options);
            EXPECT_TRUE(run.exitCode == 0 || (c.command.front() == "verify" && run.exitCode == 1))
                << run.exitCode << " " << run.standardError;
            // The report's first line names the disk the same way whatever name was typed (a scan's timing
            // line aside).
            const auto line = firstLine(run.standardOutput);
            EXPECT_FALSE(line.empty()) << run.standardError;
            if (!first) first = line;
            EXPECT_EQ(line, *first);
        }
    }
    EXPECT_EQ(firstLine(drevonOn(kMacBookAir, {"status", " disk0 "}, options).standardOutput),
              "Drevon — Disk Health, Kernel I/O & S.M.A.R.T. Diagnostics (1 physical drive(s))");
    EXPECT_EQ(firstLine(drevonOn(kMacBookAir, {"blockers", "disk4s1"}, options).standardOutput),
              "Drevon Safe-Eject Blocker Inspector (/Volumes/Drevon Tools): 1 locking process(es)");
    // A disk is named by its node with its alias, whichever of its names was typed.
    EXPECT_TRUE(firstLine(drevonOn(kMacBookAir, {"scan", " /dev/rdisk4"}, options).standardOutput)
                    .starts_with("Surface Scan Complete: /dev/loop0 (disk4) ("));
}

// status, triage, label, baseline and selftest look at physical drives; a disk image is said to be one.
TEST(DiskNames, ADiskImageIsNoPhysicalDrive) {
    testsupport::TempDir data("drevon-names");
    ProgramOptions options;
    options.environment["XDG_DATA_HOME"] = data.path().string();
    for (const auto& command : std::vector<std::vector<std::string>>{{"status", "disk4"},
                                                                     {"triage", "/dev/disk4"},
                                                                     {"label", "disk4 ", "--name", "Tools"},
                                                                     {"baseline", "--reset", "disk4"},
                                                                     {"selftest", "/dev/rdisk4"}}) {
        SCOPED_TRACE(::testing::PrintToString(command));
        const auto run = drevonOn(kMacBookAir, command, options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(run.standardError,
                  "/dev/loop0 (disk4) is a disk image: drevon " + command.front() + " covers physical drives only.\n");
    }
    // A name of nothing is no disk at all.
    EXPECT_EQ(drevonOn(kMacBookAir, {"label", "disk9"}, options).standardError, "No disk named disk9\n");
    EXPECT_EQ(drevonOn(kMacBookAir, {"status", "disk9"}, options).exitCode, 2);
}

// On this machine a loop device over an image of the test's own is reached by its alias, its kernel name
// and its /dev path alike.
TEST(DiskNames, ALoopDeviceByItsAliasItsKernelNameAndItsDevicePath) {
    testsupport::TempDir dir("drevon-names-loop");
    const auto image = dir / "names.img";
    testsupport::writeFile(image, "");
    fs::resize_file(image, 4 << 20);
    testsupport::AttachedImage attached(image);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();

    const auto list = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"});
    ASSERT_EQ(list.exitCode, 0) << list.standardError;
    const auto at = list.standardOutput.find(" /dev/" + attached.kernelName() + " ");
    ASSERT_NE(at, std::string::npos) << list.standardOutput;
    const auto lineStart = list.standardOutput.rfind('\n', at) + 1;
    std::string alias;
    std::istringstream(list.standardOutput.substr(lineStart, at - lineStart)) >> alias;
    ASSERT_TRUE(alias.starts_with("disk")) << list.standardOutput;

    for (const auto& name : {alias, attached.kernelName(), "/dev/" + attached.kernelName(), " " + alias + " "}) {
        SCOPED_TRACE(name);
        const auto scan = drevon({"scan", name});
        EXPECT_EQ(scan.exitCode, 0) << scan.standardError;
        const auto shown = "/dev/" + attached.kernelName() + " (" + alias + ")";
        EXPECT_TRUE(scan.standardOutput.starts_with("Surface Scan Complete: " + shown + " (")) << scan.standardOutput;
        const auto status = drevon({"status", name});
        EXPECT_EQ(status.exitCode, 2);
        EXPECT_EQ(status.standardError, shown + " is a disk image: drevon status covers physical drives only.\n");
    }
}

}  // namespace
