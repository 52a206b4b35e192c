/*
 * Runs the random read profiler on temporary files and checks its sample counts, choice of files,
 * errors and cancellation. Measured times differ from run to run, so the runs are judged by
 * counts, labels and offsets, while the statistics are checked by passing fixed latencies straight
 * to the summary function. The last test covers the choice of a reading root, where a home folder
 * may take the place of the system volume if the reader's own search finds enough there.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "DrevonCore/Engine/RandomSeekProfiler.hpp"
#include "DrevonCore/Engine/ReadingRoot.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace {

namespace fs = std::filesystem;
using drevon::ProfilerError;
using drevon::RandomSeekProfiler;
using drevon::RandomSeekProfileProgress;

const auto never = [] { return false; };

// The folders must exist before the empty file can be created. Resizing then sets the length
// without writing the content, and the added bytes read as zero.
void makeFile(const fs::path& path, std::uintmax_t bytes) {
    fs::create_directories(path.parent_path());
    testsupport::writeFile(path, "");
    fs::resize_file(path, bytes);
}

// Returns 0 when the run completes, so a test can tell a refused root from an accepted one; an
// exception of another type passes through and fails the test.
int failureCode(const std::string& root) {
    try {
        RandomSeekProfiler().runSeekProfile(root, "Disk", 12, never, nullptr);
    } catch (const ProfilerError& error) {
        EXPECT_EQ(error.domain(), "Drevon.RandomSeekProfiler");
        return error.code();
    }
    return 0;
}

TEST(RandomSeekProfiler, TierStatisticsUseTruncatedPercentileIndexes) {
    std::vector<double> latencies(40);
    std::iota(latencies.rbegin(), latencies.rend(), 1.0);  // 40 … 1: order must not matter
    const auto tier = RandomSeekProfiler::summarizeTier(4096, "4 KiB", latencies, 40 * 4096.0, 0.5);
    EXPECT_EQ(tier.samplesCount, 40);
    EXPECT_EQ(tier.minMs, 1);
    EXPECT_EQ(tier.maxMs, 40);
    EXPECT_DOUBLE_EQ(tier.avgMs, 20.5);
    // The index is a share of the last index, 39, cut to a whole number: 0.95 * 39 = 37.05 picks
    // index 37, which holds 38, and 0.99 * 39 = 38.61 picks index 38, which holds 39.
    EXPECT_EQ(tier.p95Ms, 38);
    EXPECT_EQ(tier.p99Ms, 39);
    // 40 reads in 0.5 seconds make 80 per second.
    EXPECT_DOUBLE_EQ(tier.iops, 80);
    EXPECT_DOUBLE_EQ(tier.throughputMBps, 40 * 4096.0 / 1048576 / 0.5);

    const auto single = RandomSeekProfiler::summarizeTier(65536, "64 KiB", {7}, 65536, 0);
    EXPECT_EQ(single.p95Ms, 7);
    EXPECT_EQ(single.p99Ms, 7);
    EXPECT_EQ(single.iops, 0);  // no time summed: no rate
}

TEST(RandomSeekProfiler, SamplesPerTierAreClamped) {
    testsupport::TempDir root;
    makeFile(root / "big.bin", 2 << 20);
    // The plan is four tiers times the clamped request: 5 is raised to 12 and gives 48, 40 is kept
    // and gives 160, and 500 is lowered to 100 and gives 400.
    for (const auto& [requested, total] : {std::pair{5, 48}, std::pair{40, 160}, std::pair{500, 400}}) {
        std::int64_t planned = 0;
        const auto result = RandomSeekProfiler().runSeekProfile(
            root.path().string(), "Disk", requested, never,
            [&](const RandomSeekProfileProgress& p) { planned = p.totalSamples; });
        EXPECT_EQ(planned, total);
        ASSERT_EQ(result.tiers.size(), 4u);
        EXPECT_EQ(result.tiers[0].samplesCount + result.readErrors, total / 4);
        // A successful read leaves one scatter point and a failed one is only counted, so together
        // they must make up the plan.
        EXPECT_EQ(result.scatterPoints.size() + static_cast<std::size_t>(result.readErrors), static_cast<std::size_t>(total));
    }
}

TEST(RandomSeekProfiler, RunsAreRepeatableAndStayInsideTheFiles) {
    testsupport::TempDir root;
    makeFile(root / "a.bin", 2 << 20);
    makeFile(root / "sub" / "b.bin", 3 << 20);
    // One profiler does both runs, so nothing left over from the first may shift the offsets of
    // the second.
    RandomSeekProfiler profiler;
    const auto first = profiler.runSeekProfile(root.path().string(), "Disk", 12, never, nullptr);
    const auto second = profiler.runSeekProfile(root.path().string(), "Disk", 12, never, nullptr);
    ASSERT_EQ(first.scatterPoints.size(), 48u);
    ASSERT_EQ(second.scatterPoints.size(), 48u);
    for (std::size_t i = 0; i < 48; ++i) {
        EXPECT_EQ(first.scatterPoints[i].offsetFraction, second.scatterPoints[i].offsetFraction);
        EXPECT_EQ(first.scatterPoints[i].blockSizeLabel, second.scatterPoints[i].blockSizeLabel);
        // A read at fraction 1 would start at the very end, where no bytes are left.
        EXPECT_LT(first.scatterPoints[i].offsetFraction, 1.0);
    }
    EXPECT_EQ(first.tiers.back().blockSizeLabel, "1 MiB");
    EXPECT_EQ(first.targetPath, root.path().string());
    EXPECT_FALSE(first.wasCancelled);
}

TEST(RandomSeekProfiler, RootsWithoutQualifyingFilesFailWithCodeOne) {
    testsupport::TempDir root;
    // 900 KiB is 921600 bytes, just short of the 1 MiB a file needs.
    makeFile(root / "small" / "tiny.bin", 900 << 10);
    // These 4 MiB files are large enough, so only the folders they lie in can rule them out.
    makeFile(root / "hidden" / ".git" / "pack.bin", 4 << 20);
    makeFile(root / "hidden" / "node_modules" / "blob.bin", 4 << 20);
    makeFile(root / "hidden" / "ok.txt", 10);
    makeFile(root / "linked" / "big.bin", 4 << 20);
    fs::create_directory_symlink(root / "linked", root / "link");

    EXPECT_EQ(failureCode((root / "small" / "tiny.bin").string()), 1);
    EXPECT_EQ(failureCode((root / "hidden").string()), 1);
    EXPECT_EQ(failureCode((root / "link").string()), 1);  // the link itself, not its target
    EXPECT_EQ(failureCode((root / "missing").string()), 1);
    // The same file is accepted through its real folder, which shows that the link caused the
    // refusal above.
    EXPECT_EQ(failureCode((root / "linked").string()), 0);
}

TEST(RandomSeekProfiler, ARefusalIsSaidInTheInterfaceLanguage) {
    testsupport::TempDir root;
    // The language setting is shared by the whole process, so the old value is kept and put back;
    // otherwise later tests could get Turkish messages.
    const auto before = vyra::VyraLanguage::current();
    vyra::VyraLanguage::setCurrent(vyra::VyraLanguage::tr);
    std::string said;
    try {
        RandomSeekProfiler().runSeekProfile(root.path().string(), "Disk", 12, never, nullptr);
    } catch (const ProfilerError& error) {
        said = error.localizedDescription();
    }
    vyra::VyraLanguage::setCurrent(before);
    EXPECT_EQ(said, "Salt-okunur erişim profili için " + root.path().string() +
                        " altında 1 MiB veya daha büyük okunabilir yerel dosya bulunamadı.");
}

TEST(RandomSeekProfiler, CancelKeepsThePartlyMeasuredTier) {
    testsupport::TempDir root;
    makeFile(root / "big.bin", 2 << 20);
    int polls = 0;
    // Cancellation is asked for once before the tier and once before each read. Polls 1 to 6
    // answer no, which allows five reads, and the seventh stops the run. Those five are still
    // summed up as a tier, and no further tier is begun.
    const auto result = RandomSeekProfiler().runSeekProfile(
        root.path().string(), "Disk", 12, [&] { return ++polls > 6; }, nullptr);  // tier poll + 5 reads
    EXPECT_TRUE(result.wasCancelled);
    ASSERT_EQ(result.tiers.size(), 1u);
    EXPECT_EQ(result.tiers[0].samplesCount, 5);
    EXPECT_EQ(result.tiers[0].blockSizeLabel, "4 KiB");
}

}  // namespace

namespace {

// The system volume's home is read in its place only when it holds what each reader reads: a home whose bytes are
// all under a hidden folder has nothing for the seek profile or a file sample that skips small files, though a
// walk of every readable file counts plenty.
TEST(ReadingRoot, TheHomeStandsForTheSystemVolumeOnlyWhenItHoldsWhatTheReaderReads) {
    constexpr std::uint64_t mib = 1'048'576;
    testsupport::TempDir home;
    testsupport::writeFile(home / ".cache" / "browser" / "blob", std::string(77 * mib, 'b'));
    for (int i = 0; i < 40; ++i) testsupport::writeFile(home / "notes" / ("n" + std::to_string(i)), "small");

    // The search runs anew on each call, so the same question can be put again after the video is
    // added.
    const auto seekRoot = [&] {
        return drevon::readingRoot("/", home.path(), [](const std::filesystem::path& folder) {
            return drevon::RandomSeekProfiler::findsFilesToRead(folder.string(), 64 * mib);
        });
    };
    EXPECT_EQ(seekRoot(), "/");
    EXPECT_EQ(drevon::readingRoot("/", 64 * mib, home.path()), home.path().string()) << "hidden files count here";
    // Another root is returned as it is, even though the home holds enough to be read.
    EXPECT_EQ(drevon::readingRoot("/srv", 64 * mib, home.path()), "/srv");

    testsupport::writeFile(home / "Videos" / "clip.mkv", std::string(70 * mib, 'v'));
    EXPECT_EQ(seekRoot(), home.path().string());

    // A sample of at most 2 MiB from each of three files counts that much of a large file, not all of it.
    EXPECT_FALSE(drevon::SurfaceLatencyScanner::findsFilesToRead(home.path().string(), 3, 2 * mib, 6 * mib));
    // The clip and the blob count 2 MiB each and reach 4 MiB. The remaining files hold 5 bytes
    // each, so a third one cannot lift the sum to 6 MiB.
    EXPECT_TRUE(drevon::SurfaceLatencyScanner::findsFilesToRead(home.path().string(), 3, 2 * mib, 4 * mib));
}

}  // namespace
