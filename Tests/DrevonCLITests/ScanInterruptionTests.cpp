// `drevon scan` interrupted with SIGINT and SIGTERM in every mode, on a medium whose every read is slow and fails:
// once the signal has been taken (a raw scan is then narrowing a failed read down to its blocks), not one more read
// is made, and the tool ends with 128 + the signal, its exports written with what it read. Each run is a death test,
// since the tool ends the process.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "Support/SlowFailingMedium.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

// The death test's child runs the test anew; it finds the parent's files through this variable.
constexpr const char* kFolderVariable = "DREVON_TEST_INTERRUPTED_SCAN_FOLDER";

// Written out, not sparse: the file scans read only what a file keeps on its medium.
void makeFile(const fs::path& path, std::uintmax_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

class ScanInterruption : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* inherited = std::getenv(kFolderVariable)) {
            root_ = inherited;
            return;
        }
        owned_.emplace("scan-interruption");
        root_ = owned_->path();
        makeFile(root_ / "disk.img", 8 << 20);
        fs::create_directories(root_ / "files");
        for (int i = 0; i < 12; ++i) makeFile(root_ / "files" / ("f" + std::to_string(i)), 64 * 1024);
        ::setenv(kFolderVariable, root_.c_str(), 1);
    }
    void TearDown() override {
        if (owned_) ::unsetenv(kFolderVariable);
    }

    std::optional<testsupport::TempDir> owned_;
    fs::path root_;
};

// Runs the scan in this process and sends `signal` at read `actAt`; a read after the signal was taken ends the
// process with status 3.
[[noreturn]] void scanInterruptedAt(const std::vector<std::string>& command, int signal, std::size_t actAt) {
    testsupport::SlowFailingMedium medium;
    const pelorin::ScopedRawReadSeam seam(medium);
    medium.onRead = [&](std::size_t read) {
        if (read > actAt) {
            std::fputs("a read after the interruption\n", stderr);
            std::_Exit(3);
        }
        if (read < actAt) return;
        ::kill(::getpid(), signal);
        while (!drevon::cli::CommandInterruption::isInterrupted()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    drevon::cli::DrevonCLI::main(command);
    std::_Exit(0);
}

TEST_F(ScanInterruption, NoReadFollowsTheSignalInAnyMode) {
    struct Mode {
        std::string word;
        bool files;
    };
    const std::vector<Mode> modes{{"quick", false}, {"random", false}, {"butterfly", false}, {"full", false},
                                  {"reverse", false}, {"files", true},  {"deep", true}};
    for (const auto& mode : modes) {
        for (const int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(mode.word + (signal == SIGINT ? " SIGINT" : " SIGTERM"));
            const auto target = (root_ / (mode.files ? "files" : "disk.img")).string();
            // Inside the narrowing of the first failed read of a raw scan; a few files into a file scan.
            const std::size_t actAt = mode.files ? 4 : 20;
            EXPECT_EXIT(scanInterruptedAt({"drevon", "scan", target, "--mode", mode.word}, signal, actAt),
                        ::testing::ExitedWithCode(128 + signal), "");
        }
    }
}

// The scan passed a failing range and was stopped: its exports still hold what was read, and the mapfile is one
// ddrescue takes (the failed reads '-'), written before the tool ends with 128 + the signal.
TEST_F(ScanInterruption, TheExportsKeepWhatWasReadBeforeTheSignal) {
    const auto map = root_ / "interrupted.map";
    const auto csv = root_ / "interrupted.csv";
    EXPECT_EXIT(scanInterruptedAt({"drevon", "scan", (root_ / "disk.img").string(), "--mode", "full", "--csv-out",
                                   csv.string(), "--mapfile-out", map.string()},
                                  SIGINT, 20),
                ::testing::ExitedWithCode(128 + SIGINT), "");
    ASSERT_TRUE(fs::exists(map));
    std::ifstream in(map);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The failed reads are '-'; ddrescue takes what the map does not reach as never tried.
    EXPECT_NE(text.find("  -\n"), std::string::npos) << text;
    EXPECT_EQ(std::system(("ddrescuelog -t '" + map.string() + "' >/dev/null 2>&1").c_str()), 0) << text;
    EXPECT_GT(fs::file_size(csv), 0u);
}

}  // namespace
