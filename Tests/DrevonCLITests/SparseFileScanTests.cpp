// `drevon scan --mode deep` of volumes holding a sparse file, on the file systems this machine mounts that keep
// holes (ext4 on a loop device, tmpfs), as root and as an ordinary account that can read the files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/MountedVolume.hpp"
#include "Support/OrdinaryAccountRun.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t MiB = 1024 * 1024;

// 40 MiB long, of which the 2 MiB from 10 MiB on are written; beside it 1 MiB written in full.
void writeSparseAndDense(const fs::path& folder) {
    {
        std::ofstream sparse(folder / "sparse.img", std::ios::binary);
        sparse.seekp(10 * MiB);
        sparse << std::string(2 * MiB, 's');
    }
    fs::resize_file(folder / "sparse.img", 40 * MiB);
    testsupport::writeFile(folder / "dense.bin", std::string(MiB, 'd'));
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
}

struct CsvRow {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string file;
};

std::vector<CsvRow> csvRows(const fs::path& csv) {
    std::ifstream in(csv);
    std::vector<CsvRow> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
        if (fields.size() < 9) continue;
        rows.push_back({std::stoull(fields[2], nullptr, 16), std::stoull(fields[3]), fields[8]});
    }
    return rows;
}

// A 40 MiB sparse file gave 40 MiB read and most of the grid from its holes: the scan reads and maps the 3 MiB
// the volume stores, every cell of it, with the sparse file's rows inside its written stretch.
void expectOnlyStoredBytes(const testsupport::ProgramRun& run, const fs::path& csv) {
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("| scanned 3.1 MB in "), std::string::npos) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("HEALTHY, BUT ONLY 3.1 MB READ"), std::string::npos) << run.standardOutput;
    const auto rows = csvRows(csv);
    std::size_t sparseCells = 0;
    for (const auto& row : rows) {
        if (row.file.find("sparse.img") == std::string::npos) continue;
        EXPECT_GE(row.offset, 10 * MiB);
        EXPECT_LE(row.offset + row.length, 12 * MiB);
        ++sparseCells;
    }
    // Every cell is read, and the sparse file's 2 of the 3 MiB take two thirds of them.
    EXPECT_EQ(rows.size(), 256U);
    EXPECT_NEAR(static_cast<double>(sparseCells), 256.0 * 2 / 3, 2);
}

class SparseFileScan : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
        testsupport::makeFolder(dir_ / "out", 65534, 0700);
    }

    void scanAsRootAndAsNobody(const fs::path& volume) {
        const auto drevon = fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon";
        const auto rootCsv = dir_ / "root.csv";
        expectOnlyStoredBytes(testsupport::runBundleProgram("MacOS/drevon", {"scan", volume.string(), "--mode", "deep",
                                                                             "--csv-out", rootCsv.string()}),
                              rootCsv);
        const auto nobodyCsv = dir_ / "out" / "nobody.csv";
        expectOnlyStoredBytes(testsupport::runAsNobody(drevon, {"scan", volume.string(), "--mode", "deep",
                                                                "--csv-out", nobodyCsv.string()}),
                              nobodyCsv);
    }

    testsupport::TempDir dir_{"drevon-sparse-scan"};
};

TEST_F(SparseFileScan, OnExt4) {
    fs::permissions(dir_.path(), fs::perms::others_exec, fs::perm_options::add);
    testsupport::AttachedImage attached(testsupport::ext4Image(dir_.path(), "holes", 64),
                                        testsupport::AttachedImage::Access::writable);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    testsupport::MountedVolume mounted("/dev/" + attached.kernelName(), dir_ / "mnt");
    ASSERT_EQ(mounted.failure(), "");
    fs::remove_all(mounted.path() / "lost+found");
    writeSparseAndDense(mounted.path());
    scanAsRootAndAsNobody(mounted.path());
}

// A tmpfs of the test's own, unmounted at scope end.
class Tmpfs {
public:
    explicit Tmpfs(const fs::path& at) : at_(at) {
        fs::create_directories(at_);
        mounted_ = testsupport::runProgram("/usr/bin/mount", {"-t", "tmpfs", "-o", "size=64m", "--", "none",
                                                               at_.string()})
                       .exitCode == 0;
    }
    ~Tmpfs() {
        if (mounted_) testsupport::runProgram("/usr/bin/umount", {"--", at_.string()});
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

TEST_F(SparseFileScan, OnTmpfs) {
    fs::permissions(dir_.path(), fs::perms::others_exec, fs::perm_options::add);
    const Tmpfs tmpfs(dir_ / "mnt");
    ASSERT_TRUE(tmpfs.mounted());
    writeSparseAndDense(dir_ / "mnt");
    scanAsRootAndAsNobody(dir_ / "mnt");
}

}  // namespace
