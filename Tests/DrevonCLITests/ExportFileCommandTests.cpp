// The files a user names for report --out, audit --out, scan --csv-out and scan --mapfile-out: links are
// followed, devices and FIFOs written in place, only regular files replaced, and a missing folder is an
// export error that creates nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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

ProgramRun exportTo(const ExportCommand& command, const std::string& path) {
    auto arguments = command.argumentsBeforePath;
    arguments.push_back(path);
    return testsupport::runBundleProgram("MacOS/drevon", arguments, testsupport::onSimulatedMachine(kMacMini));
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
            EXPECT_EQ(run.standardOutput.find("xported"), std::string::npos) << run.standardOutput;
        }
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
        EXPECT_FALSE(fs::exists(dir / "typo"));
    }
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

}  // namespace
