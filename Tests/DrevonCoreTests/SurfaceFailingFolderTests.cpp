// A folder the medium cannot list, on a real volume over a failing medium: every walk of the volume tests
// counts it as the failed read it is, with its path and error, so no verdict of that volume is healthy.
// A folder the system refuses to list stays a skip (see the file-scan tests).

#include <gtest/gtest.h>

#include <cerrno>

#include "DrevonCore/Engine/DataConsistencyScanner.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCoreTests/Support/FailingFolderVolume.hpp"
#include "Support/TempDir.hpp"

namespace drevon {
namespace {

constexpr std::uint64_t KiB = 1024;

TEST(FailingFolder, AFolderTheMediumCannotListIsAFailedReadInEveryWalk) {
    testsupport::TempDir dir;
    surfacetest::FailingFolderVolume volume(
        dir.path(), {{"good/a.bin", 64 * KiB}, {"good/b.bin", 64 * KiB}, {"bad/c.bin", 64 * KiB}}, "bad");
    if (volume.unavailable()) GTEST_SKIP() << *volume.unavailable();
    const auto root = volume.mountPoint().string();
    const auto bad = (volume.mountPoint() / "bad").string();

    const SurfaceLatencyScanner scanner;
    for (const auto& summary : {scanner.scanMountedVolumeFiles(root, "Vol", 512, 1024 * KiB),
                                scanner.scanDeepVolumeFiles(root, "Vol", 16, std::nullopt)}) {
        SCOPED_TRACE(rawValue(summary.mode));
        EXPECT_FALSE(summary.unreadableFolderCount.has_value());
        EXPECT_EQ(summary.badBlockCount, 1);
        EXPECT_TRUE(summary.surfaceVerdictEN().starts_with("CRITICAL: 1 ")) << summary.surfaceVerdictEN();
        ASSERT_EQ(summary.problematicBlocks.size(), 1U);
        EXPECT_EQ(summary.problematicBlocks[0].filePath, bad);
        EXPECT_EQ(summary.problematicBlocks[0].errnoCode, EIO);
        const auto csv = SurfaceLatencyScanner::exportCSV(summary, false);
        EXPECT_NE(csv.find(",Bad Block,5,\"" + bad + "\"\n"), std::string::npos) << csv;
        EXPECT_NE(SurfaceLatencyScanner::exportAffectedFilesManifest(summary).find("[Bad Block] bad=1 slow=0"),
                  std::string::npos);
    }

    const auto checked = DataConsistencyScanner().verifyReadConsistency(root, "Vol", 4, {}, {});
    EXPECT_FALSE(checked.passed());
    EXPECT_EQ(checked.filesVerified, 2);
    EXPECT_EQ(checked.readErrorCount, 1);
    EXPECT_EQ(checked.readFailures, (std::vector<DataConsistencyReadFailure>{{bad, EIO}}));
    EXPECT_FALSE(checked.unreadableFolderCount.has_value());
    EXPECT_TRUE(checked.verdictEN().starts_with("READ INSTABILITY: 1 ")) << checked.verdictEN();
}

}  // namespace
}  // namespace drevon
