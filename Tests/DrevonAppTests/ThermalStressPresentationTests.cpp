/*
 * Pins down what the thermal stress view shows: the badge for a test size, the temperature span,
 * the speed of a running test and the tiles of a finished one. The tests call the presentation
 * functions directly with values made here, so no disk is measured. A missing reading must give a
 * dash or no text.
 */
#include <gtest/gtest.h>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/ThermalStressPresentation.hpp"

namespace drevon::app::testing {
namespace {

namespace presentation = ThermalStressPresentation;
using vyra::VyraLanguage;

TEST(ThermalStressPresentationTests, TheBadgeIsFastBelow512MiBAndMediumFromThere) {
    for (const auto size : {64, 128, 256}) EXPECT_EQ(presentation::speedTier(size), ScanSpeedTier::fast) << size;
    EXPECT_EQ(presentation::speedTier(512), ScanSpeedTier::medium);
}

TEST(ThermalStressPresentationTests, TheThermalDeltaNeedsBothTemperatures) {
    EXPECT_EQ(presentation::thermalDelta(41, 58), "41° → 58°C");
    EXPECT_EQ(presentation::thermalDelta(std::nullopt, 58), "—");
    EXPECT_EQ(presentation::thermalDelta(41, std::nullopt), "—");
}

TEST(ThermalStressPresentationTests, AProgressReportWithoutSpeedShowsNoSpeed) {
    // A speed of 0 gives no text at all rather than "0 MB/s".
    EXPECT_EQ(presentation::progressSpeed(ferrow::DiskBenchmarkProgress(0.3, "a", "b", 0)), std::nullopt);
    EXPECT_EQ(presentation::progressSpeed(ferrow::DiskBenchmarkProgress(0.3, "a", "b", 812.4)), "812 MB/s");
}

TEST(ThermalStressPresentationTests, TheTilesRoundWithTheirFormatsAndTheThermalTileTurnsOrangeWhenThrottled) {
    ThermalStressResult result;
    result.benchmark.sequentialReadMBps = 1523.6;
    result.benchmark.sequentialWriteMBps = 980.2;
    // This half tells rounding modes apart: 41234.5 has to show as 41234, so rounding halves up to
    // 41235 would fail.
    result.benchmark.random4KReadIOPS = 41234.5;
    result.benchmark.random4KWriteIOPS = 20000;
    result.randomReadAccessTimeMs = 0.071;
    result.tempStartCelsius = 41;
    result.tempPeakCelsius = 58;
    const auto tiles = presentation::tiles(result, VyraLanguage::tr);
    ASSERT_EQ(tiles.size(), 6u);
    std::vector<std::string> values;
    for (const auto& tile : tiles) values.push_back(tile.value);
    EXPECT_EQ(values,
              (std::vector<std::string>{"1524 MB/s", "980 MB/s", "41234 IOPS", "20000 IOPS", "0.07 ms", "41° → 58°C"}));
    EXPECT_EQ(tiles[0].title, "Sıralı Okuma");
    EXPECT_EQ(tiles[2].title, "4K Random Read");
    EXPECT_EQ(tiles[5].tint, SmartVisualStyle::accent());

    result.throttlingDetected = true;
    result.tempPeakCelsius.reset();
    // The tile is copied out, as back() refers into a vector that ends with this statement. The
    // peak is gone, so the orange must come from the throttling flag.
    const auto throttled = presentation::tiles(result, VyraLanguage::de).back();
    EXPECT_EQ(throttled.title, "Thermal Delta");
    EXPECT_EQ(throttled.value, "—");
    EXPECT_EQ(throttled.tint, StudioColors::orange());
}

}  // namespace
}  // namespace drevon::app::testing
