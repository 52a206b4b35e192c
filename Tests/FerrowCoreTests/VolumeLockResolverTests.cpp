/*
 * Checks how the resolver picks the lister's arguments, parses and orders its output, and refuses
 * some process ids. The parsing tests feed it text built by processSet, so each expected record
 * can be traced back to the field letters written there. The two scanning tests look for this
 * process's own id in the result, so their file must stay open until scanLocks returns. The last
 * one needs root and skips itself where it cannot mount.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FerrowCore/Engine/VolumeLockResolver.hpp"
#include "Support/TempDir.hpp"

namespace {

using ferrow::VolumeLockProcess;
using ferrow::VolumeLockResolver;
using namespace std::string_literals;

// One process set of the lister's NUL-terminated field output, followed by its file sets.
std::string processSet(const std::string& pid, const std::string& command, const std::string& login,
                       const std::vector<std::pair<std::string, std::string>>& files) {
    // The s suffix makes the whole chain a std::string, and '\0' is added as a char; a "\0"
    // literal would append nothing and let the fields run together.
    auto out = "p"s + pid + '\0' + "c" + command + '\0' + "u501" + '\0' + "L" + login + '\0' + '\n';
    for (const auto& [fd, name] : files) {
        // Only numbered descriptors get an access mode: "3" is written with mode r and comes back
        // as "3r", while "cwd" gets a blank and stays "cwd". The cast is needed because isdigit is
        // undefined for negative char values.
        const bool numeric = !fd.empty() && std::isdigit(static_cast<unsigned char>(fd.front()));
        out += "f"s + fd + '\0' + "a" + (numeric ? "r" : " ") + '\0' + "n" + name + '\0' + '\n';
    }
    return out;
}

// The second argument is true for the folders and false for the file. A volume's root gets +f --,
// a folder below it gets +d, and so does "/"; a file is just named after --.
TEST(VolumeLockResolver, ArgumentsFollowWhatThePathIs) {
    EXPECT_EQ(VolumeLockResolver::lsofArguments("/Volumes/Data", true),
              (std::vector<std::string>{"-nP", "-F0pcLufan", "+f", "--", "/Volumes/Data"}));
    EXPECT_EQ(VolumeLockResolver::lsofArguments("/Volumes/Data/sub", true),
              (std::vector<std::string>{"-nP", "-F0pcLufan", "+d", "/Volumes/Data/sub"}));
    EXPECT_EQ(VolumeLockResolver::lsofArguments("/", true), (std::vector<std::string>{"-nP", "-F0pcLufan", "+d", "/"}));
    EXPECT_EQ(VolumeLockResolver::lsofArguments("/home/a.txt", false),
              (std::vector<std::string>{"-nP", "-F0pcLufan", "--", "/home/a.txt"}));
}

// Four files go in and three records come out: the repeated descriptor 3 counts once, and the
// empty name falls back to the scanned path. The whole set of x12 is dropped because its process
// id is not a number.
TEST(VolumeLockResolver, ParsingKeepsBlanksDropsDuplicatesAndSkipsBadProcesses) {
    const auto output = processSet("4711", "Google Chrome", "ann",
                                   {{"3", "/Volumes/My  Disk/a b.txt"}, {"3", "/Volumes/My  Disk/a b.txt"},
                                    {"cwd", "/Volumes/My  Disk"}, {"4", ""}}) +
                        processSet("x12", "bogus", "ann", {{"3", "/v/x"}});
    const auto records = VolumeLockResolver::parseLsofOutput(output, "/Volumes/My  Disk");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (VolumeLockProcess{4711, "Google Chrome", "", "3r", "/Volumes/My  Disk/a b.txt", "ann"}));
    EXPECT_EQ(records[0].id(), "4711-3r-/Volumes/My  Disk/a b.txt");
    EXPECT_EQ(records[1].fileDescriptor, "cwd");
    EXPECT_EQ(records[2].lockedPath, "/Volumes/My  Disk");  // no name: the scanned path
    EXPECT_TRUE(VolumeLockResolver::parseLsofOutput("", "/").empty());
    EXPECT_TRUE(VolumeLockResolver::parseLsofOutput("garbage\nlines", "/").empty());
}

// Process 0 and this process belong after the ordinary ones. By name alone kernel_task would stand
// between Finder and mds, so its fourth place shows that the grouping outranks the name.
TEST(VolumeLockResolver, OrdinaryProcessesComeFirstByName) {
    const auto self = std::to_string(::getpid());
    const auto output = processSet("0", "kernel_task", "root", {{"3", "/v"}}) +
                        processSet(self, "zz-self", "me", {{"3", "/v"}}) + processSet("300", "zsh", "me", {{"3", "/v"}}) +
                        processSet("200", "mds", "root", {{"3", "/v"}}) +
                        processSet("100", "Finder", "me", {{"3", "/v"}});
    std::vector<std::string> names;
    for (const auto& record : VolumeLockResolver::parseLsofOutput(output, "/v")) names.push_back(record.processName);
    EXPECT_EQ(names, (std::vector<std::string>{"Finder", "mds", "zsh", "kernel_task", "zz-self"}));
}

// Process 1 is protected under any name, so the other cases use 500 and let the name decide. One
// letter short of fseventsd, fsevents must not match.
TEST(VolumeLockProcess, ProtectedAndDaemonNames) {
    const auto named = [](std::int32_t pid, const std::string& name) { return VolumeLockProcess{pid, name, "", "3r", "/v", "me"}; };
    EXPECT_TRUE(named(1, "anything").isProtectedSystemProcess());
    EXPECT_TRUE(named(500, "WindowServer").isProtectedSystemProcess());
    EXPECT_FALSE(named(500, "mylaunchd").isProtectedSystemProcess());
    for (const char* name : {"mds_stores", "QuickLookUIService", "Finder", "fseventsd"}) {
        EXPECT_TRUE(named(500, name).isSpotlightOrPreviewDaemon()) << name;
    }
    for (const char* name : {"mdworker", "fsevents"}) EXPECT_FALSE(named(500, name).isSpotlightOrPreviewDaemon()) << name;
}

TEST(VolumeLockResolver, RefusesToSignalSystemProcessesOrItself) {
    const VolumeLockResolver resolver;
    // To POSIX kill, 0 means the caller's whole process group; 1 is the init process, and the last
    // id would end the test run itself.
    for (const std::int32_t pid : {0, 1, static_cast<std::int32_t>(::getpid())}) {
        EXPECT_FALSE(resolver.releaseProcess(pid, false)) << pid;
    }
}

TEST(VolumeLockResolver, FindsThisProcessHoldingAFileWithBlanksInItsName) {
    testsupport::TempDir dir;
    const auto file = dir / "open  file.txt";
    testsupport::writeFile(file, "x");
    FILE* held = std::fopen(file.c_str(), "r");
    ASSERT_NE(held, nullptr);
    const auto records = VolumeLockResolver().scanLocks(file.string());
    std::fclose(held);
    bool found = false;
    for (const auto& record : records) found |= record.pid == ::getpid() && record.lockedPath == file.string();
    EXPECT_TRUE(found);
    EXPECT_TRUE(VolumeLockResolver().scanLocks((dir / "missing").string()).empty());
}

// Every mount point but "/" is a volume's root: a file held open in a subfolder of a mounted file system is
// found by scanning the mount point, which a folder's scan (its own entries only) would miss.
TEST(VolumeLockResolver, AMountPointIsScannedAsAWholeVolume) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    testsupport::TempDir dir("ferrow-volume");
    const auto volume = dir / "volume";
    std::filesystem::create_directories(volume);
    if (::mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "this machine lets no test mount a file system: " << std::strerror(errno);
    }
    // Declared after dir, so it is destroyed first and the volume is unmounted before dir goes,
    // even when an ASSERT returns early. MNT_DETACH works while a file there is still open.
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{volume};
    EXPECT_EQ(VolumeLockResolver::lsofArguments(volume.string(), true),
              (std::vector<std::string>{"-nP", "-F0pcLufan", "+f", "--", volume.string()}));
    EXPECT_EQ(VolumeLockResolver::lsofArguments(dir.path().string(), true),
              (std::vector<std::string>{"-nP", "-F0pcLufan", "+d", dir.path().string()}));

    const auto file = volume / "Projects/deep/held.txt";
    testsupport::writeFile(file, "x");
    FILE* held = std::fopen(file.c_str(), "r");
    ASSERT_NE(held, nullptr);
    // The trailing slash must neither hide the mount point nor leave a double slash in the
    // record's path.
    const auto records = VolumeLockResolver().scanLocks(volume.string() + "/");
    std::fclose(held);
    bool found = false;
    for (const auto& record : records) found |= record.pid == ::getpid() && record.lockedPath == file.string();
    EXPECT_TRUE(found);
}

}  // namespace
