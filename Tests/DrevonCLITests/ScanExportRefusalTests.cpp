// `drevon scan` given export paths it can never write, or paths that would destroy what it reads or writes: the
// command ends before a byte is read, printing nothing on standard output, and leaves every file as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr uid_t kNobody = 65534;

void expectRefusedBeforeTheScan(const testsupport::ProgramRun& run) {
    EXPECT_EQ(run.exitCode, 1) << run.standardOutput << run.standardError;
    EXPECT_EQ(run.standardOutput, "") << "the scan ran before the path was refused";
    EXPECT_NE(run.standardError.find("Surface scan error: "), std::string::npos) << run.standardError;
}

class ScanExportRefusal : public ::testing::Test {
protected:
    void SetUp() override {
        fs::permissions(dir_.path(), fs::perms::others_exec, fs::perm_options::add);
        testsupport::makeFolder(dir_ / "data", 0, 0755);
        testsupport::writeFile(dir_ / "data" / "a.bin", std::string(3 << 20, 'x'));
        fs::permissions(dir_ / "data" / "a.bin", fs::perms::others_read, fs::perm_options::add);
    }

    testsupport::TempDir dir_{"drevon-export-refusal"};
};

// Root may pass every permission check, yet these folders take no new file whatever the rights.
TEST_F(ScanExportRefusal, AFolderThatTakesNoNewFileAsRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    for (const std::string path : {"/proc/drevon-scan.csv", "/sys/drevon-scan.csv"}) {
        for (const std::string option : {"--csv-out", "--mapfile-out"}) {
            SCOPED_TRACE(option + " " + path);
            const auto mode = option == "--csv-out" ? "files" : "full";
            const auto target = option == "--csv-out" ? dir_ / "data" : dir_ / "data" / "a.bin";
            expectRefusedBeforeTheScan(
                testsupport::drevon({"scan", target.string(), "--mode", mode, option, path}));
        }
    }
}

// A file of another account at the name, in a folder the account may write in (its own, or a shared one with the
// sticky bit): the account can never replace it keeping its owner.
TEST_F(ScanExportRefusal, AnotherAccountsFileAtTheName) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    testsupport::makeFolder(dir_ / "own", kNobody, 0755);
    testsupport::makeFolder(dir_ / "shared", 0, 01777);
    const auto drevon = fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon";
    for (const auto* folder : {"own", "shared"}) {
        SCOPED_TRACE(folder);
        const auto csv = dir_ / folder / "root.csv";
        testsupport::writeFile(csv, "kept");
        expectRefusedBeforeTheScan(testsupport::runAsNobody(
            drevon, {"scan", (dir_ / "data").string(), "--mode", "files", "--csv-out", csv.string()}));
        EXPECT_EQ(testsupport::readFile(csv), "kept");
    }
}

// One file named for both exports would hold only the mapfile while the CSV is said to be exported; the image
// scanned named as an export would be replaced by the CSV.
TEST_F(ScanExportRefusal, APathThatWouldOverwriteAnotherOfTheRun) {
    const auto image = dir_ / "data" / "a.bin";
    const auto both = dir_ / "both";
    expectRefusedBeforeTheScan(testsupport::drevon({"scan", image.string(), "--mode", "full", "--csv-out",
                                                    both.string(), "--mapfile-out", both.string()}));
    EXPECT_FALSE(fs::exists(both));

    expectRefusedBeforeTheScan(
        testsupport::drevon({"scan", image.string(), "--mode", "full", "--csv-out", image.string()}));
    EXPECT_EQ(fs::file_size(image), 3U << 20);
}

}  // namespace
