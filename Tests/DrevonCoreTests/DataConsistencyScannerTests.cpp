#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "DrevonCore/Engine/DataConsistencyScanner.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using drevon::DataConsistencyProgress;
using drevon::DataConsistencyScanner;
using drevon::SurfaceScanError;

const auto never = [] { return false; };
constexpr std::uintmax_t kMiB = 1 << 20;

void makeFile(const fs::path& path, std::uintmax_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    std::string block(65536, '\0');
    for (std::uintmax_t at = 0; at < bytes; at += block.size()) {
        for (std::size_t i = 0; i < block.size(); i += 97) block[i] = static_cast<char>((at / 97 + i) & 0xFF);
        out.write(block.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(block.size(), bytes - at)));
    }
}

TEST(DataConsistencyScanner, ChecksTheFirstEightMiBOfALargeFile) {
    testsupport::TempDir root;
    makeFile(root / "big.bin", 20 * kMiB);
    std::vector<DataConsistencyProgress> reports;
    const auto result = DataConsistencyScanner().verifyReadConsistency(
        root.path().string(), "Data", 64, never, [&](const auto& p) { reports.push_back(p); });
    EXPECT_EQ(result.chunksCompared, 32);
    EXPECT_EQ(result.bytesVerifiedTwice, 8u * kMiB);
    EXPECT_EQ(result.filesVerified, 1);
    EXPECT_EQ(result.hashMismatchCount, 0);
    EXPECT_TRUE(result.passed());
    EXPECT_FALSE(result.wasCancelled);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().phaseEN, "Verified bit-exact.");
    EXPECT_EQ(reports.back().totalPlannedBytes, 8u * kMiB);
}

// On tmpfs the second pass ran at memory speed under "2 cold O_DIRECT passes": where the file system refuses uncached
// reads, the verdict says the cache could not be bypassed; where it takes them, the passes were cold.
TEST(DataConsistencyScanner, TheVerdictSaysWhetherThePageCacheWasBypassed) {
    testsupport::TempDir memory("drevon-tmpfs");
    const std::vector<std::string> mount{"-t", "tmpfs", "-o", "size=8m", "--", "none", memory.path().string()};
    const bool tmpfs = ::geteuid() == 0 && testsupport::runProgram("/usr/bin/mount", mount).exitCode == 0;
    struct Case {
        fs::path root;
        bool bypassed;
    };
    testsupport::TempDir disk("drevon-cache-bypass");
    std::vector<Case> cases{{disk.path(), true}};
    if (tmpfs) cases.push_back({memory.path(), false});
    for (const auto& [root, bypassed] : cases) {
        SCOPED_TRACE(root.string());
        makeFile(root / "a.bin", kMiB);
        const auto result = DataConsistencyScanner().verifyReadConsistency(root.string(), "Data", 4, never, nullptr);
        EXPECT_TRUE(result.passed());
        EXPECT_EQ(result.pageCacheBypassed, bypassed);
        EXPECT_EQ(result.verdictEN().find("cold O_DIRECT passes") != std::string::npos, bypassed) << result.verdictEN();
        EXPECT_EQ(result.verdictEN().find("the page cache could not be bypassed") != std::string::npos, !bypassed);
        EXPECT_EQ(result.verdictTR().find("sayfa önbelleği atlanamadı") != std::string::npos, !bypassed);
    }
    if (tmpfs) testsupport::runProgram("/usr/bin/umount", {"--", memory.path().string()});
    if (!tmpfs) GTEST_SKIP() << "no tmpfs could be mounted: only the cold passes were checked";
}

TEST(DataConsistencyScanner, BudgetIsClampedAndStopsTheRun) {
    testsupport::TempDir root;
    makeFile(root / "a" / "one.bin", 4 * kMiB);
    makeFile(root / "a" / "two.bin", 4 * kMiB);
    makeFile(root / "big.bin", 20 * kMiB);
    const auto pair = DataConsistencyScanner().verifyReadConsistency((root / "a").string(), "Data", 4, never, nullptr);
    EXPECT_EQ(pair.filesVerified, 1);  // the budget is spent on the first
    EXPECT_EQ(pair.bytesVerifiedTwice, 4u * kMiB);
    const auto clamped =
        DataConsistencyScanner().verifyReadConsistency((root / "big.bin").string(), "Data", 1, never, nullptr);
    EXPECT_EQ(clamped.bytesVerifiedTwice, 4u * kMiB);
}

TEST(DataConsistencyScanner, NothingCheckableThrowsUnlessCancelled) {
    testsupport::TempDir root;
    makeFile(root / "small.bin", 3000);
    fs::create_directory(root / "empty");
    makeFile(root / "linked" / "big.bin", kMiB);
    fs::create_symlink(root / "linked" / "big.bin", root / "link.bin");
    for (const auto& path : {root / "small.bin", root / "empty", root / "link.bin", root / "missing", fs::path("/dev")}) {
        try {
            DataConsistencyScanner().verifyReadConsistency(path.string(), "Data", 4, never, nullptr);
            ADD_FAILURE() << path << " did not throw";
        } catch (const SurfaceScanError& error) {
            EXPECT_EQ(error.kind(), SurfaceScanError::Kind::noReadableFilesFound);
            EXPECT_EQ(error.path(), path.string());
        }
    }
    const auto cancelled = DataConsistencyScanner().verifyReadConsistency(root.path().string(), "Data", 4,
                                                                         [] { return true; }, nullptr);
    EXPECT_TRUE(cancelled.wasCancelled);
}

TEST(DataConsistencyScanner, PassTwoDifferencesAreCountedAndTheFirstFiftyRecorded) {
    testsupport::TempDir root;
    makeFile(root / "one.bin", 8 * kMiB);
    makeFile(root / "two.bin", 8 * kMiB);
    int flipped = 0;
    DataConsistencyScanner unstable([&](const fs::path&, int pass, std::uint64_t, std::span<std::uint8_t> bytes) {
        if (pass == 2 && flipped < 60) {
            bytes[100] ^= 0x01;
            ++flipped;
        }
    });
    std::string finalPhase;
    const auto result = unstable.verifyReadConsistency(root.path().string(), "Data", 64, never,
                                                       [&](const auto& p) { finalPhase = p.phaseEN; });
    EXPECT_EQ(result.chunksCompared, 64);
    EXPECT_EQ(result.hashMismatchCount, 60);
    ASSERT_EQ(result.mismatches.size(), 50u);
    const auto& first = result.mismatches.front();
    EXPECT_EQ(first.byteOffset, 0u);
    EXPECT_EQ(first.pass1HashPrefix.size(), 12u);
    EXPECT_NE(first.pass1HashPrefix, first.pass2HashPrefix);
    EXPECT_EQ(first.pass1HashPrefix.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(result.mismatches[1].byteOffset, 262144u);
    EXPECT_FALSE(result.passed());
    EXPECT_EQ(finalPhase, "Finished with findings.");
}

TEST(DataConsistencyScanner, FilesChangedBetweenThePassesAreNoMismatch) {
    testsupport::TempDir root;
    makeFile(root / "before.bin", kMiB);  // grows after pass 1: not compared, not verified
    makeFile(root / "during.bin", kMiB);  // grows while pass 2 reads it: the difference is ignored
    DataConsistencyScanner scanner([&](const fs::path& file, int pass, std::uint64_t offset, std::span<std::uint8_t> bytes) {
        const bool changeNow = (file.filename() == "before.bin" && pass == 1 && offset + bytes.size() == kMiB) ||
                               (file.filename() == "during.bin" && pass == 2 && offset == 0);
        if (!changeNow) return;
        std::ofstream(file, std::ios::app) << "appended";
        if (pass == 2) bytes[0] ^= 0xFF;
    });
    const auto result = scanner.verifyReadConsistency(root.path().string(), "Data", 64, never, nullptr);
    EXPECT_EQ(result.hashMismatchCount, 0);
    EXPECT_EQ(result.filesVerified, 1);
    EXPECT_EQ(result.chunksCompared, 4);
}

TEST(DataConsistencyScanner, CancelledRunKeepsItsPartialCounts) {
    testsupport::TempDir root;
    makeFile(root / "one.bin", 8 * kMiB);
    int polls = 0;
    std::string finalPhase;
    const auto result = DataConsistencyScanner().verifyReadConsistency(
        root.path().string(), "Data", 64, [&] { return ++polls > 40; },  // entry, 32 pass-1 chunks, 7 of pass 2
        [&](const auto& p) { finalPhase = p.phaseEN; });
    EXPECT_TRUE(result.wasCancelled);
    EXPECT_EQ(result.chunksCompared, 7);
    EXPECT_EQ(result.filesVerified, 1);
    EXPECT_EQ(finalPhase, "Finished with findings.");
}

}  // namespace
