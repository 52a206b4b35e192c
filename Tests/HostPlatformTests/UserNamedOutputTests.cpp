#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <system_error>

#include "HostPlatform/UserNamedOutput.hpp"
#include "Support/TempDir.hpp"
#include "Support/UnprivilegedChild.hpp"

namespace {

namespace fs = std::filesystem;
using host::UserNamedOutput;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

void write(const fs::path& named, std::string_view bytes) {
    host::writeUserNamedOutput(host::resolveUserNamedOutput(named), bytes);
}

TEST(UserNamedOutput, RegularTargetsAreReplacedThroughTheirLinks) {
    TempDir dir;
    writeFile(dir / "old.html", "old");
    fs::create_directory(dir / "reports");
    fs::create_symlink("reports/real.html", dir / "dangling.html");
    writeFile(dir / "reports/target.html", "old");
    fs::create_symlink("target.html", dir / "reports/hop");
    fs::create_symlink(dir / "reports/hop", dir / "twice.html");
    struct Case {
        const char* named;
        const char* written;  // where the bytes end up
    };
    for (const auto& c : {Case{"new.html", "new.html"}, Case{"old.html", "old.html"},
                          Case{"dangling.html", "reports/real.html"}, Case{"twice.html", "reports/target.html"}}) {
        const auto resolved = host::resolveUserNamedOutput(dir / c.named);
        EXPECT_EQ(resolved.kind, UserNamedOutput::Kind::replaceFile) << c.named;
        EXPECT_EQ(fs::weakly_canonical(resolved.path), fs::weakly_canonical(dir / c.written)) << c.named;
        host::writeUserNamedOutput(resolved, c.named);
        EXPECT_EQ(readFile(dir / c.written), c.named);
    }
    // The links are still links.
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.html"));
    EXPECT_TRUE(fs::is_symlink(dir / "twice.html"));
    EXPECT_TRUE(fs::is_symlink(dir / "reports/hop"));
}

TEST(UserNamedOutput, DevicesAndFifosAreWrittenInPlace) {
    const auto null = host::resolveUserNamedOutput("/dev/null");
    EXPECT_EQ(null.kind, UserNamedOutput::Kind::writeInPlace);
    host::writeUserNamedOutput(null, "discarded");
    struct stat status {};
    ASSERT_EQ(::lstat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "to-pipe.csv");
    auto reader = std::async(std::launch::async, [&] { return readFile(dir / "pipe"); });
    write(dir / "to-pipe.csv", "through the pipe");
    EXPECT_EQ(reader.get(), "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
}

TEST(UserNamedOutput, WhatCannotBeWrittenIsRefusedAndNothingIsCreated) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    struct Case {
        fs::path named;
        int error;
    };
    const Case cases[] = {
        {"", ENOENT},
        {dir / "folder", EISDIR},
        {dir / "missing/report.html", ENOENT},
        {dir / "loop-a", ELOOP},
        {dir / std::string(256, 'n'), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        try {
            write(c.named, "x");
            ADD_FAILURE() << c.named << ": written";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), c.error) << c.named << ": " << error.what();
        }
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

constexpr uid_t kOtherUser = 65534;

struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Root following an ordinary user's link replaced a file only root may read, with the report and a new mode; a
// dangling one made root create a file where only root may write. A link is followed only when it is the caller's
// (the user who asked root for the run) or root's own.
TEST(UserNamedOutput, RootFollowsNoLinkOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
    TempDir dir;
    fs::create_directories(dir / "root-only");
    writeFile(dir / "root-only/secret", "root's");
    fs::permissions(dir / "root-only/secret", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    fs::create_directories(dir / "home");
    const auto plant = [&](const fs::path& target, const std::string& name) {
        fs::create_symlink(target, dir / "home" / name);
        ASSERT_EQ(::lchown((dir / "home" / name).c_str(), kOtherUser, kOtherUser), 0);
    };
    plant(dir / "root-only/secret", "report.html");
    plant(dir / "root-only/new.html", "dangling.html");
    plant(dir / "root-only", "folder");
    for (const char* named : {"report.html", "dangling.html", "folder/secret"}) {
        try {
            write(dir / "home" / named, "report");
            ADD_FAILURE() << named << ": written";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), EPERM) << named;
            EXPECT_NE(std::string(error.what()).find("will not follow a link of another user (uid 65534)"),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(readFile(dir / "root-only/secret"), "root's");
    EXPECT_FALSE(fs::exists(dir / "root-only/new.html"));

    // Run for that user (sudo), root follows the user's own link; the file replaced keeps its owner and mode.
    host::writeUserNamedOutput(host::resolveUserNamedOutput(dir / "home/report.html", kOtherUser), "report");
    EXPECT_EQ(readFile(dir / "root-only/secret"), "report");
    const auto status = statusOf(dir / "root-only/secret");
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_TRUE(fs::is_symlink(dir / "home/report.html"));
}

// A file replaced keeps its owner, group and mode; one whose owner the writer cannot keep is left as it was.
TEST(UserNamedOutput, AReplacedFileKeepsItsOwnerAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root";
    TempDir dir;
    writeFile(dir / "theirs.csv", "old");
    ASSERT_EQ(::chown((dir / "theirs.csv").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod((dir / "theirs.csv").c_str(), 0640), 0);
    write(dir / "theirs.csv", "new");
    EXPECT_EQ(readFile(dir / "theirs.csv"), "new");
    const auto status = statusOf(dir / "theirs.csv");
    EXPECT_EQ(status.st_uid, kOtherUser);
    EXPECT_EQ(status.st_gid, kOtherUser);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // An ordinary user in a folder anyone may write could rename over root's file, but not keep its owner.
    fs::permissions(dir.path(), fs::perms::all, fs::perm_options::replace);
    writeFile(dir / "roots.csv", "root's");
    const int outcome = testsupport::runUnprivileged([&] {
        try {
            write(dir / "roots.csv", "user's");
            return 1;
        } catch (const std::system_error& error) {
            return error.code().value() == EPERM ? 0 : 2;
        }
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(readFile(dir / "roots.csv"), "root's");
    EXPECT_EQ(statusOf(dir / "roots.csv").st_uid, 0u);
}

}  // namespace
