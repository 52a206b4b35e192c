// Re-reading the problematic blocks of raw and file scans.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCoreTests/Support/SurfaceTestMedium.hpp"
#include "PelorinCore/Engine/RawAccessHost.hpp"
#include "Support/TempDir.hpp"
#include "Support/UnprivilegedChild.hpp"

namespace drevon {
namespace {

using Tier = SurfaceLatencyTier;
constexpr std::uint64_t MiB = 1024 * 1024;

// Makes a flagged block of 4096 bytes with no problemRange, so a re-read falls back on the
// sample's own offset. Raw scans leave the path empty; file scans need it to know what to open.
SurfaceBlockSample problem(std::int64_t index, std::uint64_t offset, std::optional<std::string> path = std::nullopt) {
    SurfaceBlockSample s;
    s.index = index;
    s.byteOffset = offset;
    s.byteLength = 4096;
    s.latencyMs = 900;
    s.tier = Tier::criticalDelay;
    s.filePath = std::move(path);
    return s;
}

// The tests hand-build summaries instead of scanning first. No descriptor is kept, because the
// re-check opens the summary's target itself. Scanner and medium share the manual clock, which
// turns the medium's delays into measured latencies.
class ReVerifyTest : public ::testing::Test {
protected:
    void SetUp() override { surfacetest::makeImage(image_, 8 * MiB); }

    // Block i sits at i * 4096 and has index i, so a test can aim a fault at one block by its
    // offset and recognise its result by its index.
    SurfaceScanSummary rawSummary(std::size_t blocks) const {
        SurfaceScanSummary s;
        s.mode = SurfaceScanMode::quickZones;
        s.targetPath = image_.string();
        for (std::size_t i = 0; i < blocks; ++i) s.problematicBlocks.push_back(problem(static_cast<std::int64_t>(i), i * 4096));
        return s;
    }

    testsupport::TempDir dir_;
    std::filesystem::path image_ = dir_ / "disk.img";
    host::ManualClock clock_;
    surfacetest::SurfaceTestMedium medium_{clock_};
    pelorin::ScopedRawReadSeam seam_{medium_};
    SurfaceLatencyScanner scanner_{clock_};
};

// At most the first 64 blocks are re-read, with one to five passes: 0 passes becomes 1, and 9
// becomes 5. Each pass is one read per block, so the last case makes 320 reads.
TEST_F(ReVerifyTest, ClampsBlocksAndPasses) {
    struct Case {
        int passes;
        std::int64_t run;
    };
    for (const auto c : {Case{0, 1}, Case{3, 3}, Case{9, 5}}) {
        const auto before = medium_.readCount();
        const auto results = scanner_.reVerifyProblematicBlocks(rawSummary(200), c.passes);
        ASSERT_EQ(results.size(), 64U) << c.passes;
        EXPECT_EQ(results.back().sample.index, 63);
        EXPECT_EQ(results.front().passesRun, c.run);
        EXPECT_EQ(medium_.readCount() - before, static_cast<std::size_t>(64 * c.run));
    }
    // With no blocks there is nothing to re-read, which gives an empty result and not an error.
    EXPECT_TRUE(scanner_.reVerifyProblematicBlocks(rawSummary(0), 3).empty());
}

TEST_F(ReVerifyTest, SlowAverageOrAnyFailureIsPermanent) {
    auto summary = rawSummary(3);
    // Delays are used up in read order, and all passes over one block come before the next block.
    // Block 0 takes 150, 250 and 220 ms, averaging 206.667; block 1 averages 160 and is not
    // confirmed, although each of its reads was slow.
    medium_.delayNextReads({150, 250, 220, 150, 160, 170, 1, 1, 1});
    // One failing byte inside block 2 makes each of its three reads fail, which confirms it
    // however fast the reads were.
    medium_.failReads(2 * 4096 + 100, 1);
    const auto results = scanner_.reVerifyProblematicBlocks(summary, 3);
    ASSERT_EQ(results.size(), 3U);
    EXPECT_NEAR(results[0].avgLatencyMs, 206.667, 0.001);
    EXPECT_NEAR(results[0].minLatencyMs, 150, 0.001);
    EXPECT_NEAR(results[0].maxLatencyMs, 250, 0.001);
    EXPECT_TRUE(results[0].isConfirmedPermanentFault);
    EXPECT_FALSE(results[1].isConfirmedPermanentFault);
    EXPECT_EQ(results[2].errorCount, 3);
    EXPECT_TRUE(results[2].isConfirmedPermanentFault);
}

TEST_F(ReVerifyTest, CancelKeepsWhatIsDone) {
    const auto results =
        scanner_.reVerifyProblematicBlocks(rawSummary(10), 2, [&] { return medium_.readCount() >= 4; });
    EXPECT_EQ(results.size(), 2U);
}

// All blocks of a raw scan share one target, so failing to open it throws. A file block that
// cannot be opened is counted as failed passes instead, as the locked file below shows.
TEST_F(ReVerifyTest, UnopenableRawTargetIsAnError) {
    auto summary = rawSummary(2);
    summary.targetPath = (dir_ / "gone.img").string();
    EXPECT_THROW(scanner_.reVerifyProblematicBlocks(summary, 3), std::system_error);
}

// A machine on which "/dev/disk9" is the test's image, as the host layer's aliases would have it.
class AliasedDisk : public pelorin::RawAccessHost {
public:
    explicit AliasedDisk(std::filesystem::path image) : image_(std::move(image)) {}
    // Only the alias is redirected; other paths take the base class's route. Each call opens a
    // fresh descriptor.
    int openReadOnly(const std::string& path) override {
        if (path != "/dev/disk9") return RawAccessHost::openReadOnly(path);
        return ::open(image_.c_str(), O_RDONLY | O_CLOEXEC);
    }

private:
    std::filesystem::path image_;
};

TEST_F(ReVerifyTest, RawTargetIsOpenedAsTheScanOpensIt) {
    // The scope refers to this object, so it is declared first and outlives it.
    AliasedDisk machine(image_);
    pelorin::ScopedRawAccessHost scope(machine);
    auto summary = rawSummary(2);
    summary.targetPath = "/dev/disk9";
    const auto results = scanner_.reVerifyProblematicBlocks(summary, 1);
    ASSERT_EQ(results.size(), 2U);
    EXPECT_EQ(results[1].errorCount, 0);
}

TEST_F(ReVerifyTest, FileBlocksAreReadWhereTheyWereFlagged) {
    const auto big = dir_ / "big.mov";
    surfacetest::makeImage(big, 64 * MiB);
    auto flagged = problem(0, 40 * MiB, big.string());
    SurfaceScanSummary summary;
    summary.mode = SurfaceScanMode::deepVolumeFiles;
    // The list copies the sample here, before problemRange is set below. The summary so holds one
    // block without a range, one without a file, and one with a range.
    summary.problematicBlocks = {flagged, problem(1, 0)};
    flagged.problemRange = SurfaceByteRange{40 * MiB + 8192, 4096};
    summary.problematicBlocks.push_back(flagged);
    const auto results = scanner_.reVerifyProblematicBlocks(summary, 2);
    ASSERT_EQ(results.size(), 2U);  // the block without a file is skipped
    EXPECT_EQ(results[0].errorCount, 0);
    // A sample that knows its failing read is re-read there, else at its own offset.
    EXPECT_EQ(medium_.readOffsets(), (std::vector<std::uint64_t>{40 * MiB, 40 * MiB, 40 * MiB + 8192, 40 * MiB + 8192}));
}

TEST_F(ReVerifyTest, FileThatCannotBeOpenedFailsEveryPass) {
    ::chmod(dir_.path().c_str(), 0755);
    // The file has mode 0, which does not stop root from opening it, so the re-check has to run
    // unprivileged for the open to fail. The folder is made passable first, so that it is the file
    // that refuses.
    const auto locked = dir_ / "locked.doc";
    testsupport::writeFile(locked, std::string(8192, 'x'));
    ::chmod(locked.c_str(), 0);
    SurfaceScanSummary summary;
    summary.mode = SurfaceScanMode::volumeFiles;
    summary.problematicBlocks = {problem(0, 4096, locked.string())};
    const int outcome = testsupport::runUnprivileged([&] {
        const auto results = scanner_.reVerifyProblematicBlocks(summary, 2);
        // Each failed open counts as a failed pass with a latency of 1000 ms, so two passes
        // average 1000. The result comes back as the return value, 0 for success.
        const bool ok = results.size() == 1 && results[0].errorCount == 2 && results[0].avgLatencyMs == 1000;
        if (!ok) std::fprintf(stderr, "locked file re-read: %zu results\n", results.size());
        return ok ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0);
}

// The sample's own offset is 0, where reads succeed. Three errors at 1 MiB + 8192 therefore prove
// that the re-check used the narrower failing range and not the whole sample.
TEST_F(ReVerifyTest, RawSamplesAreReReadOverTheRangeThatFailed) {
    auto summary = rawSummary(1);
    summary.problematicBlocks[0].tier = Tier::badBlock;
    summary.problematicBlocks[0].problemRange = SurfaceByteRange{MiB + 8192, 512};
    medium_.failReads(MiB + 8192, 512);
    const auto results = scanner_.reVerifyProblematicBlocks(summary, 3);
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].errorCount, 3);
    EXPECT_TRUE(results[0].isConfirmedPermanentFault);
    EXPECT_EQ(medium_.readOffsets(), (std::vector<std::uint64_t>{MiB + 8192, MiB + 8192, MiB + 8192}));
}

}  // namespace
}  // namespace drevon
