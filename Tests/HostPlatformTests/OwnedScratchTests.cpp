/*
 * Checks that leftover scratch is told from live scratch by the process id in its name. One test
 * builds a name for the running process; the other plants entries for an ended and a running
 * process, cleans the folder and compares what remains.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "HostPlatform/OwnedScratch.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended and been reaped.
pid_t endedProcessId() {
    // _exit ends the child without running the exit handlers or flushing the buffers it inherited
    // from the test process.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    // Until it is reaped, an ended child still holds its process id and could pass for a running
    // one.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

TEST(OwnedScratch, NamesCarryTheOwnersProcessId) {
    EXPECT_EQ(host::ownedScratchName(".bench-", "AB12", ".tmp"), ".bench-" + std::to_string(::getpid()) + "-AB12.tmp");
}

TEST(OwnedScratch, OnlyScratchOfEndedProcessesIsRemovedAndLinksAreNotFollowed) {
    testsupport::TempDir dir;
    testsupport::TempDir outside;
    testsupport::writeFile(outside / "keep.txt", "not scratch");
    const auto dead = std::to_string(endedProcessId());
    const auto alive = std::to_string(::getpid());

    // Three kinds of leftovers: a file, a folder with content that needs recursive removal, and a
    // link, which must go while its target stays.
    testsupport::writeFile(dir / (".bench-" + dead + "-A.tmp"), "left by a killed run");
    fs::create_directories(dir / (".bench-" + dead + "-B/part"));
    testsupport::writeFile(dir / (".bench-" + dead + "-B/part/0.part"), "left by a killed run");
    fs::create_directory_symlink(outside.path(), dir / (".bench-" + dead + "-C"));
    const std::set<std::string> kept = {
        ".bench-" + alive + "-D.tmp",  // a run still going
        ".bench-x" + dead + "-E.tmp",  // no process id
        ".bench-" + dead,              // no unique part
        ".other-" + dead + "-F.tmp",   // another test's prefix
        "photo.jpg",
    };
    for (const auto& name : kept) testsupport::writeFile(dir / name, "kept");

    host::removeStaleScratch(host::ScratchFolder::open(dir.path(), std::nullopt), ".bench-");
    // Equal sets show both that the leftovers are gone and that each kept name survived.
    EXPECT_EQ(namesIn(dir.path()), kept);
    EXPECT_EQ(testsupport::readFile(outside / "keep.txt"), "not scratch");
}

}  // namespace
