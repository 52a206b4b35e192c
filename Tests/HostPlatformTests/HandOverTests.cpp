// Root's programs beside what an ordinary account chose: root run through su without a login or sudo -E keeps the
// user's variables, among them the ones a command hands its own programs (the alias map it keeps, how long they wait
// for probes), and the user's processes may name themselves as they like. Whatever the user put there, root lists,
// names, probes and finds the disks as it does without it. And an account without a runtime folder anywhere gets a
// word from every program, never an abort.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/CommandProbeWait.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"
#include "HostPlatform/Processes/ProcessAncestry.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/OrdinaryAccountRun.hpp"
#include "Support/ProbedListing.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

std::string commandLineOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string firstLineOf(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The line a listing gives the device `kernelName`, from its node on; empty when it lists none.
std::string lineOf(const std::string& listing, const std::string& kernelName) {
    const auto at = listing.find(" /dev/" + kernelName + " ");
    return at == std::string::npos ? std::string() : listing.substr(at, listing.find('\n', at) - at);
}

// A process `running` as nobody becomes once it runs a setuid program: its proc folder root's, its command line
// `expected`. False when it did not within ten seconds.
bool becameRootsWithCommandLine(pid_t running, const std::string& expected) {
    const fs::path folder = "/proc/" + std::to_string(running);
    for (int look = 0; look < 1000; ++look) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0 && info.st_uid == 0 && commandLineOf(running) == expected + '\0') {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// What a user can plant for root: an alias map naming the test's image disk777, as the command line of a setuid
// program they started (root's file in root's folder), and a probe wait marked with one of their own processes,
// with a deadline long past or far ahead. The image fails one block, which a read of it makes the kernel log as an
// I/O error of its device: the line root's log tool names by the aliases it takes.
TEST(HandOvers, WhatAUserPutInRootsEnvironmentChangesNothingRootShows) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    if (::access("/usr/bin/passwd", X_OK) != 0) GTEST_SKIP() << "no setuid passwd to start";
    testsupport::TempDir dir("drevon-handovers");
    testsupport::FailingMediumDevice image(dir.path(), 8 << 20, std::chrono::milliseconds(0),
                                           testsupport::ext4Image(dir.path(), "kept", 8));
    if (image.unavailable()) GTEST_SKIP() << *image.unavailable();
    constexpr std::uint64_t kFailing = 4 << 20;
    image.injectFaults({{kFailing, 4096}});
    const auto device = host::readBlockDevice(host::LinuxRoot{}, image.kernelName());
    ASSERT_TRUE(device.has_value());
    testsupport::runProgram("/usr/bin/dd", {"if=/dev/" + image.kernelName(), "of=/dev/null", "bs=4096",
                                            "skip=" + std::to_string(kFailing / 4096), "count=1", "iflag=direct"});
    const auto identity = host::diskIdentityOf(*device);
    const host::DiskAliasMap forged{firstLineOf("/proc/sys/kernel/random/boot_id"),
                                    {{777, identity.kernelName, identity.deviceNumber, identity.uniqueId,
                                      identity.diskSequence, std::chrono::system_clock::time_point{}, std::nullopt}}};
    const auto map = host::encodeJson(forged);

    testsupport::ProgramOptions named;
    named.environment["MAP"] = map;
    auto passwd = testsupport::startAsNobody("/bin/bash", {"-c", "exec -a \"$MAP\" /usr/bin/passwd"}, {}, named);
    ASSERT_TRUE(becameRootsWithCommandLine(passwd.pid(), map)) << "passwd did not start";
    const auto usersMark = fmt::format("{}:{}", passwd.pid(), host::processStartOf(passwd.pid()).value_or(0));

    const auto run = [&](const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& kept) {
        testsupport::ProgramOptions options;
        options.environment = kept;
        return testsupport::runBundleProgram(program, arguments, options);
    };
    const std::map<std::string, std::string> none;
    // Listed once probed, so that what the image holds is listed whenever it is shown.
    const auto probed = testsupport::probedLine("/dev/" + image.kernelName() + " ", image.kernelName(), "\"kept\"");
    ASSERT_NE(probed.find("Linux ext4 \"kept\""), std::string::npos) << probed;
    const auto listed = run("Resources/bin/diskutil", {"list"}, none);
    const auto alias = testsupport::aliasIn(listed.standardOutput, image.kernelName());
    ASSERT_FALSE(alias.empty()) << listed.standardOutput;
    struct Command {
        std::string program;
        std::vector<std::string> arguments;
    };
    const std::vector<Command> commands{
        {"Resources/bin/diskutil", {"list"}},
        {"Resources/bin/diskutil", {"info", "-plist", alias}},
        {"Resources/bin/log", {"show", "--last", "1h", "--style", "compact"}},
        {"MacOS/drevon", {"blockers", alias}},
        {"MacOS/drevon", {"scan", alias, "--mode", "quick"}},
        {"MacOS/drevon", {"kernel-errors", "--hours", "1"}},
        {"MacOS/drevon", {"check", "--json"}},
        {"MacOS/drevon", {"audit", "--hours", "1", "--json"}},
    };
    std::vector<testsupport::ProgramRun> plain;
    for (const auto& command : commands) plain.push_back(run(command.program, command.arguments, none));
    // The failed read as the log tool names it, where the kernel logged it.
    const auto namedLine = "dev " + image.kernelName() + " (" + alias + ")";
    const bool logged = plain[2].standardOutput.find(namedLine) != std::string::npos;
    if (!logged) std::cerr << "the kernel logged no failed read of the image: its naming is not checked\n";

    const std::string far = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() * 2);
    for (const auto& wait : {"drives " + far + " " + usersMark, "disk:disk0 0 " + usersMark, "drives " + far}) {
        const std::map<std::string, std::string> kept{
            {std::string(host::kAliasMapVariable), "/proc/" + std::to_string(passwd.pid()) + "/cmdline"},
            {std::string(host::kProbeWaitVariable), wait}};
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const auto& command = commands[i];
            SCOPED_TRACE(wait + ": " + command.program + " " + command.arguments.front());
            const auto steered = run(command.program, command.arguments, kept);
            EXPECT_EQ(steered.exitCode, plain[i].exitCode) << steered.standardError;
            EXPECT_EQ(steered.standardOutput.find("disk777"), std::string::npos) << steered.standardOutput;
            if (logged && command.program == "Resources/bin/log") {
                EXPECT_NE(steered.standardOutput.find(namedLine), std::string::npos) << steered.standardOutput;
            }
            EXPECT_EQ(steered.standardError.find("no disk named"), std::string::npos) << steered.standardError;
            if (command.arguments.front() == "list") {
                EXPECT_EQ(lineOf(steered.standardOutput, image.kernelName()),
                          lineOf(plain[i].standardOutput, image.kernelName()));
            }
            if (command.arguments.front() == "blockers") {
                EXPECT_EQ(steered.standardError, plain[i].standardError);
            }
        }
    }
    passwd.finish();
}

// A process of another account's that rewrote its own command line (through its own memory, as setproctitle does)
// to read as a probe of the loop device `kernelName`, of whatever attach, and waits until its input ends.
constexpr const char* kProbeLookalike = R"(
import sys
stat = open('/proc/self/stat').read()
fields = stat[stat.rindex(')') + 2:].split()
start, end = int(fields[45]), int(fields[46])
tail = b'\0--probe-content\0' + sys.argv[1].encode() + b'\0-\0'
memory = open('/proc/self/mem', 'r+b', buffering=0)
memory.seek(start)
memory.write(b'd' * (end - start - len(tail)) + tail)
memory.close()
sys.stdin.read()
)";

// The user's process holds nothing of root's probe of the disk it names: root's probe of the new attach runs at once
// and its findings are listed while that process still runs (a probe of a user's own would hold it up to 30 s).
TEST(HandOvers, AProcessThatOnlyReadsLikeAProbeHoldsNoProbeOfRoots) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 for the lookalike";
    testsupport::TempDir dir("drevon-lookalike");
    const auto free = testsupport::runProgram("/usr/sbin/losetup", {"-f"});
    const auto device = fs::path(free.standardOutput.substr(0, free.standardOutput.find('\n'))).filename().string();
    if (free.exitCode != 0 || !device.starts_with("loop")) GTEST_SKIP() << "no free loop device";
    auto lookalike = testsupport::startAsNobody("/usr/bin/python3", {"-c", kProbeLookalike, device}, {}, {});
    bool rewritten = false;
    for (int look = 0; look < 1000 && !rewritten; ++look) {
        rewritten = commandLineOf(lookalike.pid()).find("--probe-content") != std::string::npos;
        if (!rewritten) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(rewritten) << "the lookalike did not start";

    testsupport::AttachedImage image(testsupport::ext4Image(dir.path(), "fresh", 8),
                                     testsupport::AttachedImage::Access::readOnly, device);
    if (!image.attached()) GTEST_SKIP() << image.failure();
    std::string listing;
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
        listing = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"}).standardOutput;
        if (lineOf(listing, device).find("Linux ext4 \"fresh\"") != std::string::npos) break;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << listing;
    EXPECT_FALSE(lookalike.hasEnded());
    lookalike.finish();
}

// An account whose temporary and cache folders name existing folders it may not write to has no runtime folder
// anywhere: every program says so and ends, or does its work without one; none aborts.
TEST(HandOvers, WithoutARuntimeFolderEveryProgramEndsWithAWordedError) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    testsupport::TempDir temporary("drevon-unwritable-tmp"), cache("drevon-unwritable-cache");
    fs::permissions(temporary.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(cache.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    testsupport::ProgramOptions options;
    options.environment = {{"TMPDIR", temporary.path().string()},
                           {"XDG_CACHE_HOME", cache.path().string()},
                           {"XDG_RUNTIME_DIR", ""}};
    const fs::path contents = fs::path(buildpaths::bundleDir) / "Contents";
    const std::vector<std::pair<std::string, std::vector<std::string>>> programs{
        {"MacOS/drevon", {"status"}},
        {"MacOS/drevon", {"check"}},
        {"MacOS/drevon", {"blockers", "disk0"}},
        {"MacOS/drevon", {"kernel-errors", "--hours", "1"}},
        {"MacOS/drevon", {"label", "disk0"}},
        {"Resources/bin/diskutil", {"list"}},
        {"Resources/bin/diskutil", {"info", "-plist", "disk0"}},
        {"Resources/bin/log", {"show", "--last", "1h", "--style", "compact"}},
        {"Resources/bin/smartctl", {"-H", "/dev/disk0"}},
        {"Resources/bin/authopen", {"-stdoutpipe", "/dev/disk0"}},
    };
    for (const auto& [program, arguments] : programs) {
        SCOPED_TRACE(program + " " + arguments.front());
        const auto run = testsupport::runAsNobody(contents / program, arguments, {}, options);
        EXPECT_EQ(run.terminatingSignal, 0) << run.standardError;
        if (run.exitCode != 0) {
            EXPECT_FALSE(run.standardError.empty());
        }
    }
}

}  // namespace
