// The files a user names for report --out, audit --out, scan --csv-out and scan --mapfile-out: links of the caller
// are followed (never another user's), devices and FIFOs written in place, only regular files replaced, keeping
// their owner and mode, and a missing folder is an export error that creates nothing.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramRun;

const std::string kMacMini = "mac-mini-usb-ssd-failing-hdd";

struct ExportCommand {
    std::vector<std::string> argumentsBeforePath;
    std::string errorPrefix;
};

const std::vector<ExportCommand> kExportCommands{
    {{"report", "--out"}, "Report export error: "},
    {{"audit", "--out"}, "Audit export error: "},
    {{"scan", "/dev/rdisk3", "--mode", "quick", "--csv-out"}, "Surface scan error: "},
    {{"scan", "/dev/rdisk3", "--mode", "quick", "--mapfile-out"}, "Surface scan error: "},
};

ProgramRun exportTo(const ExportCommand& command, const std::string& path,
                    const std::map<std::string, std::string>& environment = {}) {
    auto arguments = command.argumentsBeforePath;
    arguments.push_back(path);
    auto options = testsupport::onSimulatedMachine(kMacMini);
    options.environment = environment;
    return testsupport::runBundleProgram("MacOS/drevon", arguments, options);
}

// Everything in a FIFO that nobody writes to any more.
std::string drain(int fd) {
    std::string content;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, static_cast<std::size_t>(n));
    return content;
}

TEST(ExportFiles, LinksAreFollowedAndFifosWrittenInPlace) {
    for (const auto& command : kExportCommands) {
        SCOPED_TRACE(command.argumentsBeforePath.back());
        testsupport::TempDir dir("drevon-export");
        fs::create_directory(dir / "kept");
        testsupport::writeFile(dir / "kept/target", "old");
        fs::create_symlink(dir / "kept/target", dir / "link");

        const auto linked = exportTo(command, (dir / "link").string());
        EXPECT_EQ(linked.exitCode, 0) << linked.standardError;
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
        EXPECT_NE(testsupport::readFile(dir / "kept/target"), "old");

        // The reading end is open (and the pipe large enough for the whole export) before the command runs.
        ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
        const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);
        const auto piped = exportTo(command, (dir / "pipe").string());
        EXPECT_EQ(piped.exitCode, 0) << piped.standardError;
        EXPECT_FALSE(drain(reader).empty());
        ::close(reader);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
    }

    const auto null = exportTo(kExportCommands.front(), "/dev/null");
    EXPECT_EQ(null.exitCode, 0) << null.standardError;
    EXPECT_EQ(null.standardOutput, "✅ Exported diagnostic report to /dev/null\n");
    struct stat status {};
    ASSERT_EQ(::lstat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(ExportFiles, FoldersAndMissingFoldersAreExportErrors) {
    for (const auto& command : kExportCommands) {
        SCOPED_TRACE(command.argumentsBeforePath.back());
        testsupport::TempDir dir("drevon-export");
        fs::create_directory(dir / "folder");
        for (const auto& path : {dir / "folder", dir / "typo/report.html"}) {
            const auto run = exportTo(command, path.string());
            EXPECT_EQ(run.exitCode, 1) << path;
            EXPECT_TRUE(run.standardError.starts_with(command.errorPrefix)) << run.standardError;
            // Refused before the command did its work: nothing was read, scanned or reported.
            EXPECT_EQ(run.standardOutput, "") << run.standardOutput;
        }
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
        EXPECT_FALSE(fs::exists(dir / "typo"));
    }
}

// A rescue keeps its map whatever became of the CSV: an export that fails (a full device) keeps no other from being
// written, and the command still says it failed.
TEST(ExportFiles, AnExportThatFailsLeavesTheOthersWritten) {
    testsupport::TempDir dir("drevon-export");
    const auto map = dir / "rescue.map";
    auto options = testsupport::onSimulatedMachine(kMacMini);
    const auto run = testsupport::runBundleProgram(
        "MacOS/drevon", {"scan", "/dev/rdisk3", "--mode", "quick", "--csv-out", "/dev/full", "--mapfile-out", map.string()},
        options);
    EXPECT_EQ(run.exitCode, 1) << run.standardError;
    EXPECT_TRUE(run.standardError.starts_with("Surface scan error: ")) << run.standardError;
    EXPECT_NE(run.standardOutput.find("Mapfile:  exported ddrescue mapfile to " + map.string()), std::string::npos)
        << run.standardOutput;
    EXPECT_NE(testsupport::readFile(map).find("#      pos        size  status"), std::string::npos);
}

TEST(ExportFiles, AnEmptyPathIsAUsageError) {
    for (const auto& command : kExportCommands) {
        const auto run = exportTo(command, "");
        EXPECT_EQ(run.exitCode, 2) << command.argumentsBeforePath.back();
        EXPECT_TRUE(run.standardError.starts_with("Usage: drevon " + command.argumentsBeforePath.front()))
            << run.standardError;
        EXPECT_EQ(run.standardOutput, "");
    }
}

// `ln -s /root-only/file ~/report.html` by one user, then root's export to that name: the root file was replaced
// and its mode went from 0600 to 0644. Root follows only its own links and those of the user it runs for (sudo).
TEST(ExportFiles, RootFollowsNoLinkOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
    constexpr uid_t kOtherUser = 65534;
    for (const auto& command : kExportCommands) {
        SCOPED_TRACE(command.argumentsBeforePath.back());
        testsupport::TempDir dir("drevon-export");
        fs::create_directories(dir / "root-only");
        testsupport::writeFile(dir / "root-only/file", "root's");
        fs::permissions(dir / "root-only/file", fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
        fs::create_symlink(dir / "root-only/file", dir / "report.html");
        fs::create_symlink(dir / "root-only/new.html", dir / "dangling.html");
        for (const char* link : {"report.html", "dangling.html"}) {
            ASSERT_EQ(::lchown((dir / link).c_str(), kOtherUser, kOtherUser), 0);
            const auto run = exportTo(command, (dir / link).string());
            EXPECT_EQ(run.exitCode, 1) << link;
            EXPECT_TRUE(run.standardError.starts_with(command.errorPrefix)) << run.standardError;
            EXPECT_NE(run.standardError.find("will not follow a link of another user (uid 65534)"), std::string::npos)
                << run.standardError;
        }
        EXPECT_EQ(testsupport::readFile(dir / "root-only/file"), "root's");
        EXPECT_FALSE(fs::exists(dir / "root-only/new.html"));

        // Run for that user (sudo), the export is written with the user's rights: their link leads nowhere they
        // could not write themselves.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const auto forUser = exportTo(command, (dir / "report.html").string(), {{"SUDO_UID", "65534"}});
        EXPECT_EQ(forUser.exitCode, 1) << forUser.standardError;
        EXPECT_NE(forUser.standardError.find("Permission denied"), std::string::npos) << forUser.standardError;
        EXPECT_EQ(testsupport::readFile(dir / "root-only/file"), "root's");
        EXPECT_EQ(fs::directory_iterator(dir / "root-only")->path().filename(), "file");
    }
}

// `sudo drevon report --out ~/report.html`: the report is the invoking user's, written where their own shell's
// redirection could have put it (a folder only they may not write refuses it).
TEST(ExportFiles, UnderSudoTheExportBelongsToTheInvokingUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "working for another user needs root";
    const std::map<std::string, std::string> sudo{{"SUDO_UID", "65534"}, {"SUDO_GID", "65534"}};
    for (const auto& command : kExportCommands) {
        SCOPED_TRACE(command.argumentsBeforePath.back());
        testsupport::TempDir dir("drevon-export");
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        fs::create_directories(dir / "home");
        ASSERT_EQ(::chown((dir / "home").c_str(), 65534, 65534), 0);
        const auto run = exportTo(command, (dir / "home/export").string(), sudo);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        struct stat status {};
        ASSERT_EQ(::stat((dir / "home/export").c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);

        fs::create_directories(dir / "roots");
        const auto refused = exportTo(command, (dir / "roots/export").string(), sudo);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.standardError.starts_with(command.errorPrefix)) << refused.standardError;
        EXPECT_TRUE(fs::is_empty(dir / "roots"));
    }
}

// A cron job exporting to a FIFO that nobody reads used to wait for ever.
TEST(ExportFiles, AFifoNobodyReadsIsAnExportError) {
    for (const auto& command : kExportCommands) {
        SCOPED_TRACE(command.argumentsBeforePath.back());
        testsupport::TempDir dir("drevon-export");
        ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
        auto arguments = command.argumentsBeforePath;
        arguments.push_back((dir / "pipe").string());
        const auto run = testsupport::runBundleProgramWithin(std::chrono::seconds(60), "MacOS/drevon", arguments,
                                                             testsupport::onSimulatedMachine(kMacMini));
        ASSERT_TRUE(run) << "still waiting for a reader";
        EXPECT_EQ(run->exitCode, 1);
        EXPECT_EQ(run->standardError.find(command.errorPrefix + "nothing reads from the FIFO " + (dir / "pipe").string()), 0u)
            << run->standardError;
        EXPECT_EQ(run->standardOutput.find("xported"), std::string::npos) << run->standardOutput;
    }
}

// A reader that holds the FIFO open and never reads used to hold root's export for as long as it liked, deaf to the
// first SIGTERM. The export waits on the FIFO only as long as its bound, and a signal ends the run at once, as it
// ends every command, with nothing left beside the FIFO: with the export written by the program itself and by the
// process that works for the user under sudo.
TEST(ExportFiles, ASignalEndsAnExportToAFifoThatIsNotRead) {
    struct Case {
        int signal;
        std::map<std::string, std::string> environment;
    };
    std::vector<Case> cases{{SIGTERM, {}}, {SIGINT, {}}};
    if (::geteuid() == 0) cases.push_back({SIGTERM, {{"SUDO_UID", "65534"}, {"SUDO_GID", "65534"}}});
    for (const auto& command : kExportCommands) {
        for (const auto& c : cases) {
            SCOPED_TRACE(command.argumentsBeforePath.back() + " " + std::to_string(c.signal) +
                         (c.environment.empty() ? "" : " under sudo"));
            testsupport::TempDir dir("drevon-export");
            ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
            ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
            ASSERT_EQ(::chmod((dir / "pipe").c_str(), 0666), 0);
            const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
            auto arguments = command.argumentsBeforePath;
            arguments.push_back((dir / "pipe").string());
            auto options = testsupport::onSimulatedMachine(kMacMini);
            options.environment = c.environment;
            testsupport::RunningProgram program(fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon", arguments,
                                                options);
            // The export has filled the pipe and waits for room.
            int pending = 0;
            while (pending < 4096 && !program.hasEnded()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ::ioctl(reader, FIONREAD, &pending);
            }
            if (pending < 4096) {
                // An export smaller than the pipe (a short map) never has to wait.
                EXPECT_EQ(program.finish().exitCode, 0);
            } else {
                ASSERT_EQ(::kill(program.pid(), c.signal), 0);
                const auto run = program.finish();
                EXPECT_EQ(run.exitCode, 128 + c.signal) << run.standardError;
                EXPECT_EQ(run.terminatingSignal, 0) << "ended by the signal itself, not by the program";
                EXPECT_EQ(run.standardOutput.find("xported"), std::string::npos) << run.standardOutput;
            }
            ::close(reader);
            std::vector<std::string> left;
            for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
            EXPECT_EQ(left, std::vector<std::string>{"pipe"});
        }
    }
}

}  // namespace
