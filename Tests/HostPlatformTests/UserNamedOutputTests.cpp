#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "HostPlatform/UserNamedOutput.hpp"
#include "Support/NameSwapper.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/TempDir.hpp"
#include "Support/UnprivilegedChild.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::makeFolder;
using testsupport::readFile;
using testsupport::statusOf;
using testsupport::TempDir;
using testsupport::writeFile;

constexpr uid_t kOtherUser = 65534;
const host::UserCredentials kOtherUserRights{kOtherUser, kOtherUser, {kOtherUser}};

fs::path write(const fs::path& named, std::string_view bytes) {
    return host::writeUserNamedOutput(named, bytes, std::nullopt);
}

// The error a write fails with, 0 when it does not.
int errorOf(const std::function<void()>& body, std::string* message = nullptr) {
    try {
        body();
        return 0;
    } catch (const std::system_error& error) {
        if (message != nullptr) *message = error.what();
        return error.code().value();
    }
}



std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(UserNamedOutput, RegularTargetsAreReplacedThroughTheirLinks) {
    TempDir dir;
    writeFile(dir / "old.html", "old");
    fs::create_directory(dir / "reports");
    fs::create_symlink("reports/real.html", dir / "dangling.html");
    writeFile(dir / "reports/target.html", "old");
    fs::create_symlink("target.html", dir / "reports/hop");
    fs::create_symlink(dir / "reports/hop", dir / "twice.html");
    fs::create_symlink("../reports", dir / "reports/up");
    struct Case {
        const char* named;
        const char* written;  // where the bytes end up
    };
    for (const auto& c : {Case{"new.html", "new.html"}, Case{"old.html", "old.html"},
                          Case{"dangling.html", "reports/real.html"}, Case{"twice.html", "reports/target.html"},
                          Case{"reports/up/../reports/./target.html", "reports/target.html"}}) {
        const auto written = write(dir / c.named, c.named);
        EXPECT_EQ(fs::weakly_canonical(written), fs::weakly_canonical(dir / c.written)) << c.named;
        EXPECT_EQ(readFile(dir / c.written), c.named);
    }
    // The links are still links, and no temporary file is left.
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.html"));
    EXPECT_TRUE(fs::is_symlink(dir / "twice.html"));
    EXPECT_TRUE(fs::is_symlink(dir / "reports/hop"));
    EXPECT_EQ(namesIn(dir / "reports"), (std::set<std::string>{"hop", "real.html", "target.html", "up"}));

    // A relative name starts in the working folder.
    const auto before = fs::current_path();
    fs::current_path(dir / "reports");
    write("relative.csv", "relative");
    fs::current_path(before);
    EXPECT_EQ(readFile(dir / "reports/relative.csv"), "relative");
}

TEST(UserNamedOutput, DevicesAndFifosAreWrittenInPlace) {
    EXPECT_EQ(write("/dev/null", "discarded"), "/dev/null");
    EXPECT_TRUE(S_ISCHR(statusOf("/dev/null").st_mode));

    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "to-pipe.csv");
    for (const char* named : {"pipe", "to-pipe.csv"}) {
        const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        write(dir / named, "through the pipe");
        char buffer[64] = {};
        EXPECT_EQ(::read(reader, buffer, sizeof buffer), 16) << named;
        EXPECT_EQ(std::string(buffer), "through the pipe");
        ::close(reader);
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));

    // Nobody reads: refused at once instead of waiting for a reader that may never come.
    for (const char* named : {"pipe", "to-pipe.csv"}) {
        std::string message;
        EXPECT_EQ(errorOf([&] { write(dir / named, "lost"); }, &message), ENXIO) << named;
        EXPECT_NE(message.find("nothing reads from the FIFO " + (dir / "pipe").string()), std::string::npos)
            << message;
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
}

TEST(UserNamedOutput, WhatCannotBeWrittenIsRefusedAndNothingIsCreated) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    writeFile(dir / "file", "kept");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    struct Case {
        fs::path named;
        int error;
    };
    const Case cases[] = {
        {"", ENOENT},
        {dir / "folder", EISDIR},
        {dir / "folder/..", EISDIR},
        {dir / "missing/report.html", ENOENT},
        {dir / "file/report.html", ENOTDIR},
        {dir / "loop-a", ELOOP},
        {dir / std::string(256, 'n'), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { write(c.named, "x"); }), c.error) << c.named;
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(readFile(dir / "file"), "kept");
}

// Root following an ordinary user's link replaced a file only root may read, with the report and a new mode; a
// dangling one made root create a file where only root may write. Root follows only its own links, and run for a
// user (sudo) it writes with that user's rights, so the user's link leads only where the user could write.
TEST(UserNamedOutput, RootFollowsNoLinkOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
    TempDir dir;
    makeFolder(dir.path(), 0, 0755);
    makeFolder(dir / "root-only", 0, 0755);
    writeFile(dir / "root-only/secret", "root's");
    ASSERT_EQ(::chmod((dir / "root-only/secret").c_str(), 0600), 0);
    makeFolder(dir / "home", kOtherUser, 0755);
    const auto plant = [&](const fs::path& target, const std::string& name) {
        fs::create_symlink(target, dir / "home" / name);
        ASSERT_EQ(::lchown((dir / "home" / name).c_str(), kOtherUser, kOtherUser), 0);
    };
    plant(dir / "root-only/secret", "report.html");
    plant(dir / "root-only/new.html", "dangling.html");
    plant(dir / "root-only", "folder");
    for (const char* named : {"report.html", "dangling.html", "folder/secret"}) {
        std::string message;
        EXPECT_EQ(errorOf([&] { write(dir / "home" / named, "report"); }, &message), EPERM) << named;
        EXPECT_NE(message.find("will not follow a link of another user (uid 65534)"), std::string::npos) << message;
        // Their own link, followed with their rights, reaches nothing they may not write.
        EXPECT_EQ(errorOf([&] { host::writeUserNamedOutput(dir / "home" / named, "report", kOtherUserRights); }),
                  EACCES)
            << named;
    }
    EXPECT_EQ(readFile(dir / "root-only/secret"), "root's");
    EXPECT_EQ(statusOf(dir / "root-only/secret").st_mode & 07777, 0600u);
    EXPECT_EQ(namesIn(dir / "root-only"), std::set<std::string>{"secret"});
}

// `sudo drevon report --out ~/report.html` leaves a report that is the user's, as `sudo cmd > ~/report.html` would.
TEST(UserNamedOutput, RunForAUserTheExportIsTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "taking on another user's rights needs root";
    TempDir dir;
    makeFolder(dir.path(), 0, 0755);
    makeFolder(dir / "theirs", kOtherUser, 0755);
    const auto written = host::writeUserNamedOutput(dir / "theirs/report.html", "report", kOtherUserRights);
    EXPECT_EQ(written, dir / "theirs/report.html");
    EXPECT_EQ(readFile(written), "report");
    const auto status = statusOf(written);
    EXPECT_EQ(status.st_uid, kOtherUser);
    EXPECT_EQ(status.st_gid, kOtherUser);
    EXPECT_EQ(namesIn(dir / "theirs"), std::set<std::string>{"report.html"});
}

// A file replaced keeps its owner, group and mode, and a second name of it keeps the old content; a file whose owner
// the writer cannot keep is left as it was.
TEST(UserNamedOutput, AReplacedFileKeepsItsOwnerAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root";
    TempDir dir;
    writeFile(dir / "theirs.csv", "old");
    ASSERT_EQ(::chown((dir / "theirs.csv").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod((dir / "theirs.csv").c_str(), 0640), 0);
    ASSERT_EQ(::link((dir / "theirs.csv").c_str(), (dir / "second-name").c_str()), 0);
    write(dir / "theirs.csv", "new");
    EXPECT_EQ(readFile(dir / "theirs.csv"), "new");
    EXPECT_EQ(readFile(dir / "second-name"), "old");
    const auto status = statusOf(dir / "theirs.csv");
    EXPECT_EQ(status.st_uid, kOtherUser);
    EXPECT_EQ(status.st_gid, kOtherUser);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_nlink, 1u);

    // An ordinary user in a folder anyone may write could rename over root's file, but not keep its owner.
    fs::permissions(dir.path(), fs::perms::all, fs::perm_options::replace);
    writeFile(dir / "roots.csv", "root's");
    const int outcome = testsupport::runUnprivileged([&] {
        const int error = errorOf([&] { write(dir / "roots.csv", "user's"); });
        return error == EPERM ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(readFile(dir / "roots.csv"), "root's");
    EXPECT_EQ(statusOf(dir / "roots.csv").st_uid, 0u);
}

// A user who owns a folder on the path swaps it for a link to a folder of root's, over and over, while root exports
// through it. Whatever the timing, every export lands in the user's real folder or is refused: nothing in root's
// folder is created, replaced or re-moded, and no temporary file is left anywhere.
TEST(UserNamedOutput, AFolderSwappedForALinkDuringTheWriteLeadsNowhere) {
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root";
    TempDir dir;
    makeFolder(dir / "root-only", 0, 0755);
    writeFile(dir / "root-only/report.html", "root's");
    ASSERT_EQ(::chmod((dir / "root-only/report.html").c_str(), 0600), 0);
    makeFolder(dir / "home", kOtherUser, 0755);
    makeFolder(dir / "home/docs", kOtherUser, 0755);
    fs::create_symlink(dir / "root-only", dir / "home/swap");
    ASSERT_EQ(::lchown((dir / "home/swap").c_str(), kOtherUser, kOtherUser), 0);
    const auto rootStatus = statusOf(dir / "root-only/report.html");

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop.load()) {
            if (::renameat2(AT_FDCWD, (dir / "home/docs").c_str(), AT_FDCWD, (dir / "home/swap").c_str(),
                            RENAME_EXCHANGE) == 0) {
                swaps.fetch_add(1);
            }
        }
    });
    int written = 0;
    int refused = 0;
    for (int run = 0; run < 400; ++run) {
        const int error = errorOf([&] { write(dir / "home/docs/report.html", "report " + std::to_string(run)); });
        if (error == 0) {
            ++written;
        } else {
            EXPECT_EQ(error, EPERM);
            ++refused;
        }
    }
    stop.store(true);
    swapper.join();
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(written, 0);

    EXPECT_EQ(namesIn(dir / "root-only"), std::set<std::string>{"report.html"});
    EXPECT_EQ(readFile(dir / "root-only/report.html"), "root's");
    const auto rootNow = statusOf(dir / "root-only/report.html");
    EXPECT_EQ(rootNow.st_ino, rootStatus.st_ino);
    EXPECT_EQ(rootNow.st_mode, rootStatus.st_mode);
    EXPECT_EQ(rootNow.st_uid, 0u);
    // The user's folder is under one of its two names, holding the report and nothing else.
    const auto docs = fs::is_symlink(dir / "home/docs") ? dir / "home/swap" : dir / "home/docs";
    EXPECT_EQ(namesIn(docs), std::set<std::string>{"report.html"});
    EXPECT_EQ(namesIn(dir / "home"), (std::set<std::string>{"docs", "swap"}));
}

// A root link at the export's name, in a folder whose entries its user may rename: they exchange it over and over
// with a link of theirs to a FIFO only root may open. Root follows its own link by the text it read from it, never by
// looking the name up again, so the exchanged name either is refused or changes nothing: the FIFO never gets a byte.
TEST(UserNamedOutput, ALinkAtTheLastNameIsFollowedByWhatItSaidWhenSeen) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of root and another user need root";
    TempDir dir;
    makeFolder(dir.path(), 0, 0755);
    makeFolder(dir / "root-only", 0, 0700);
    ASSERT_EQ(::mkfifo((dir / "root-only/fifo").c_str(), 0600), 0);
    const int reader = ::open((dir / "root-only/fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    makeFolder(dir / "reports", 0, 0755);
    makeFolder(dir / "home", kOtherUser, 0755);
    fs::create_symlink(dir / "reports/report.html", dir / "home/report.html");
    fs::create_symlink(dir / "root-only/fifo", dir / "home/decoy");
    ASSERT_EQ(::lchown((dir / "home/decoy").c_str(), kOtherUser, kOtherUser), 0);

    // Runs until the write has met both links, however the swapper is scheduled (the bound only keeps a swapper
    // that stopped from hanging the test).
    int written = 0;
    int refused = 0;
    {
        const testsupport::NameSwapper swapper(dir / "home/report.html", dir / "home/decoy");
        for (int run = 0; run < 100'000 && (written < 20 || refused < 20); ++run) {
            const int error = errorOf([&] { write(dir / "home/report.html", "report"); });
            if (error == 0) ++written; else EXPECT_EQ(error, EPERM);
            refused += error == EPERM ? 1 : 0;
        }
    }
    EXPECT_GE(written, 20);
    EXPECT_GE(refused, 20);
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "root wrote into the FIFO";
    ::close(reader);
    EXPECT_EQ(namesIn(dir / "root-only"), std::set<std::string>{"fifo"});
    EXPECT_EQ(readFile(dir / "reports/report.html"), "report");
}

// A FIFO whose reader holds it open and never reads (or stops reading) would hold root's export for as long as the
// reader likes: the write fails once nothing was taken for its bound, and ends as soon as the run is asked to stop,
// with the writer of the run's own process and with the one working for a user.
TEST(UserNamedOutput, AFifoThatIsNotReadEndsTheWriteWithinItsBound) {
    TempDir dir;
    makeFolder(dir.path(), ::geteuid(), 0755);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir / "pipe").c_str(), 0666), 0);
    const std::string bytes(64 * 1024, 'r');
    std::vector<std::optional<host::UserCredentials>> writers{std::nullopt};
    if (::geteuid() == 0) writers.push_back(kOtherUserRights);
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer ? "working for a user" : "in this process");
        const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
        const auto pending = [&] {
            int count = 0;
            ::ioctl(reader, FIONREAD, &count);
            return count;
        };
        const auto drain = [&] {
            std::string got;
            char buffer[8192];
            for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
            return got;
        };

        // Never read: refused once the bound has passed since the pipe last took bytes.
        const auto start = std::chrono::steady_clock::now();
        std::string message;
        EXPECT_EQ(errorOf([&] { host::writeUserNamedOutput(dir / "pipe", bytes, writer, {std::chrono::milliseconds(200), {}}); }, &message),
                  ETIMEDOUT);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
        EXPECT_NE(message.find("nothing read what was written for 200 ms: " + (dir / "pipe").string()), std::string::npos)
            << message;
        EXPECT_EQ(pending(), 4096);
        drain();

        // Asked to stop while it waits, however long the bound.
        EXPECT_EQ(errorOf([&] {
                      host::writeUserNamedOutput(dir / "pipe", bytes, writer,
                                                 {std::chrono::hours(1), [&] { return pending() == 4096; }});
                  }),
                  ECANCELED);
        drain();

        // A reader that keeps reading gets everything.
        std::string got;
        std::atomic<bool> ended{false};
        std::thread reading([&] {
            while (got.size() < bytes.size() && !ended.load()) {
                got += drain();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        EXPECT_EQ(errorOf([&] { host::writeUserNamedOutput(dir / "pipe", bytes, writer, {std::chrono::seconds(30), {}}); }), 0);
        ended.store(true);
        reading.join();
        got += drain();
        EXPECT_EQ(got, bytes);
        ::close(reader);
    }
}

}  // namespace
