/*
 * Runs the profiler and speed cards as widgets against a view model and reads back what they draw.
 * One test uses the real engines on a scratch folder, while the others swap in fake engines that
 * return a fixed result or wait until they are stopped. A click on a card's button starts the
 * work, posted tasks are run until the running flags in the bench state clear, and only then are
 * results and panels compared. The waiting matters because results reach the cards through those
 * posted tasks.
 */
#include <QComboBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "DrevonApp/Views/IntegrityFigureTile.hpp"
#include "DrevonApp/Views/IntegrityProfilerCards.hpp"
#include "DrevonApp/Views/IntegrityProgressPanel.hpp"
#include "DrevonApp/Views/IntegritySizePicker.hpp"
#include "DrevonApp/Views/IntegrityVolumeRow.hpp"
#include "DrevonApp/Views/ProfilerCharts.hpp"
#include "DrevonApp/Views/ThermalStressCard.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"

namespace drevon::app::testing {
namespace {

class IntegrityProfilerCardsTests : public StudioFixture {
protected:
    // Qt needs its application object before the first widget is made, and the tests build their
    // cards in the body, after this constructor.
    IntegrityProfilerCardsTests() { testsupport::qtApplication(); }

    // A drive whose one volume is the scratch folder.
    void offerScratchVolume() { inspection->setDrives({makeDrive("disk7", "Scratch SSD", {scratch.path().string()})}); }

    testsupport::TempDir scratch{"drevon-profile-scratch"};
};

// The real profilers on a folder of this machine: the cards show what they measured.
TEST_F(IntegrityProfilerCardsTests, TheCardsDrawARealProfileOfAScratchFolder) {
    // Three files of 2 MiB each, filled with 'a', 'b' and 'c', give the seek profiler something to
    // read. They are written before the profile starts and are counted again at the end.
    for (int index = 0; index < 3; ++index) {
        testsupport::writeFile(scratch / ("sample-" + std::to_string(index) + ".bin"),
                               std::string(2 * 1'048'576, static_cast<char>('a' + index)));
    }
    offerScratchVolume();
    auto realServices = services();
    // Only the engines become real; the other services stay those of the fixture. The test
    // therefore needs its own view model and does not use the fixture's.
    realServices.bench = IntegrityBenchEngines::standard();
    RedidIvuzuvViewModel viewModel(scheduler, realServices);
    viewModel.refreshAllDrives();
    runPostedUntil([&] { return !viewModel.isLoadingDrives(); });
    auto sizes = viewModel.integrityBench().sizes;
    // The sizes are copied, changed and set as a whole so the other cards' sizes stay as they
    // were. The smaller profile limits how much is written to the machine's disk.
    sizes.slcProfileSizeMB = 64;
    viewModel.setBenchSizes(sizes);

    RandomSeekProfilerCard seek(viewModel);
    SustainedCacheProfilerCard cache(viewModel);
    EXPECT_TRUE(seek.resultPanel()->isHidden());
    seek.volumeRow()->startButton()->click();
    cache.volumeRow()->startButton()->click();
    // The panels must be visible before any posted task has run, so the click itself has to set
    // the running state.
    EXPECT_FALSE(seek.progressPanel()->isHidden());
    EXPECT_FALSE(cache.progressPanel()->isHidden());
    // Real reads and writes of this machine: on a loaded machine they take their time.
    runPostedUntil(
        [&] {
            const auto& bench = viewModel.integrityBench();
            return !bench.isProfilingRandomSeek && !bench.isProfilingSLCCache;
        },
        std::chrono::minutes(5));

    // The result is dereferenced below, so the test has to end here if there is none. The toast
    // then tells why the profile failed.
    ASSERT_TRUE(viewModel.integrityBench().randomSeekResult.has_value()) << viewModel.toastMessage().value_or("");
    EXPECT_FALSE(seek.resultPanel()->isHidden());
    EXPECT_TRUE(seek.progressPanel()->isHidden());
    EXPECT_EQ(seek.tileCount(), 4u);
    EXPECT_FALSE(seek.scatterPlot()->isHidden());
    EXPECT_EQ(seek.scatterPlot()->pointCount(), viewModel.integrityBench().randomSeekResult->scatterPoints.size());
    EXPECT_GT(seek.scatterPlot()->pointCount(), 0u);

    ASSERT_TRUE(viewModel.integrityBench().slcProfileResult.has_value()) << viewModel.toastMessage().value_or("");
    const auto& profile = *viewModel.integrityBench().slcProfileResult;
    EXPECT_FALSE(cache.resultPanel()->isHidden());
    EXPECT_FALSE(cache.curve()->isHidden());
    EXPECT_EQ(cache.curve()->sampleCount(), profile.samples.size());
    // A curve needs two points, and the next test shows that a single sample hides it.
    EXPECT_GE(cache.curve()->sampleCount(), 2u);
    // A shared disk may well write its first chunks slower than its last: the burst tile then says there was none.
    const auto burst = profile.hadNoBurst() ? fmt::format("None ({:.0f} MB/s first)", profile.peakBurstMBps)
                                            : fmt::format("{:.0f} MB/s", profile.peakBurstMBps);
    EXPECT_EQ(cache.tiles()[0]->value().toStdString(), burst);
    EXPECT_EQ(cache.tiles()[1]->value().toStdString(), fmt::format("{:.0f} MB/s", profile.sustainedTailMBps));
    EXPECT_EQ(cache.verdictRow()->verdict().toStdString(), profile.verdictEN());
    // The profile cleans up after itself: only the sample files are left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 3);
}

TEST_F(IntegrityProfilerCardsTests, StopAsksTheRunningProfileToEndAndAOneSampleResultDrawsNoCurve) {
    offerScratchVolume();
    // This fake returns only after the stop flag is raised, so a Stop button that does not reach
    // the engine would keep the run from ending. Its result is marked cancelled and has no scatter
    // points.
    bench->seekProfile = [](const IntegrityBenchEngines::Flag& shouldCancel) {
        FakeBench::waitForStop(shouldCancel);
        RandomSeekProfileResult result;
        result.wasCancelled = true;
        return result;
    };
    bench->cacheProfile = [](const IntegrityBenchEngines::Flag&) {
        SustainedCacheProfileResult result;
        result.samples = {SustainedWriteSample(16, 900, std::nullopt)};
        return result;
    };
    refresh();
    RandomSeekProfilerCard seek(viewModel());
    SustainedCacheProfilerCard cache(viewModel());
    seek.volumeRow()->startButton()->click();
    // Stop must be on offer as soon as the run has started, before any posted task is run.
    ASSERT_FALSE(seek.volumeRow()->stopButton()->isHidden());
    seek.volumeRow()->stopButton()->click();
    cache.volumeRow()->startButton()->click();
    runPostedUntil([&] {
        const auto& state = viewModel().integrityBench();
        return !state.isProfilingRandomSeek && !state.isProfilingSLCCache;
    });
    // A stopped profile still delivers a result, so the card shows its verdict, but with no points
    // the plot stays hidden.
    EXPECT_EQ(seek.verdictRow()->verdict().toStdString(), "Random access & seek profiler stopped by user.");
    EXPECT_TRUE(seek.scatterPlot()->isHidden());
    // One sample is enough for the panel and its figures but not for a line, so only the curve is
    // hidden.
    EXPECT_FALSE(cache.resultPanel()->isHidden());
    EXPECT_TRUE(cache.curve()->isHidden());
}

TEST_F(IntegrityProfilerCardsTests, TheSpeedCardCancelsItsBenchmarkAndKeepsThePreviousTilesThroughARun) {
    offerScratchVolume();
    bench->benchmark = [](const vyra::VyraProcessCancellation*) {
        ThermalStressResult result;
        // 1523.6 is rounded to the 1524 of the first tile. The second run must leave exactly this
        // text in place.
        result.benchmark.sequentialReadMBps = 1523.6;
        return result;
    };
    refresh();
    ThermalStressCard card(viewModel());
    card.volumeRow()->startButton()->click();
    runPostedUntil([&] { return !viewModel().integrityBench().isRunningBenchmark; });
    ASSERT_FALSE(card.resultGrid()->isHidden());
    EXPECT_EQ(card.tiles()[0]->value(), "1524 MB/s");

    // The engine is replaced between two runs, once the first has ended, so the first result is
    // already on the card. This one waits for the cancellation and then throws, which gives the
    // view model an error and no new result.
    bench->benchmark = [](const vyra::VyraProcessCancellation* cancellation) -> ThermalStressResult {
        FakeBench::waitForStop([cancellation] { return cancellation->isCancelled(); });
        throw std::runtime_error("cancelled");
    };
    card.volumeRow()->startButton()->click();
    EXPECT_FALSE(card.progressPanel()->isHidden());
    // The old tiles stay visible next to the progress, while the size picker is locked so the size
    // cannot change during the run.
    EXPECT_FALSE(card.resultGrid()->isHidden());
    EXPECT_FALSE(card.sizePicker()->popUp()->isEnabled());
    card.volumeRow()->stopButton()->click();
    runPostedUntil([&] { return !viewModel().integrityBench().isRunningBenchmark; });
    EXPECT_TRUE(card.progressPanel()->isHidden());
    EXPECT_EQ(card.tiles()[0]->value(), "1524 MB/s");
    EXPECT_TRUE(viewModel().toastIsError());
}

}  // namespace
}  // namespace drevon::app::testing
