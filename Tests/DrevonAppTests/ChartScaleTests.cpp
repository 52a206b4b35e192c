/*
 * Pins down how values become pixels and which tick marks an axis gets, with worked numbers. A
 * one-axis scale is checked first, including spans it cannot divide by, then a plot that pairs two
 * axes, then the tick picker. Each test builds its own values, so none depends on another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DrevonApp/Views/ChartScale.hpp"

namespace drevon::app {
namespace {

TEST(ChartScale, MapsLinearlyAndKeepsOutsideValuesOnTheEdge) {
    const ChartScale scale(0, 100, 10, 210);
    EXPECT_DOUBLE_EQ(scale.pixel(0), 10);
    // A quarter of the span gives a quarter of the 200 pixels: 10 + 0.25 × 200 = 60.
    EXPECT_DOUBLE_EQ(scale.pixel(25), 60);
    EXPECT_DOUBLE_EQ(scale.pixel(100), 210);
    EXPECT_DOUBLE_EQ(scale.pixel(-5), 10);
    EXPECT_DOUBLE_EQ(scale.pixel(1e9), 210);
    EXPECT_DOUBLE_EQ(scale.pixel(std::nan("")), 10);
}

TEST(ChartScale, AnEmptyOrBrokenSpanMapsToTheMiddle) {
    const double infinity = std::numeric_limits<double>::infinity();
    for (const auto& [low, high] : std::vector<std::pair<double, double>>{{5, 5}, {8, 2}, {0, infinity}, {std::nan(""), 1}}) {
        EXPECT_DOUBLE_EQ(ChartScale(low, high, 0, 40).pixel(3), 20) << low << " " << high;
    }
}

TEST(ChartScale, APlotGrowsUpwards) {
    // Screen y grows downwards, so the y axis is flipped: value 0 sits at pixel 100, value 50 at
    // pixel 0.
    const ChartPlot plot(QRectF(0, 0, 200, 100), 0, 10, 0, 50);
    EXPECT_EQ(plot.point(0, 0), QPointF(0, 100));
    EXPECT_EQ(plot.point(10, 50), QPointF(200, 0));
    EXPECT_EQ(plot.point(5, 25), QPointF(100, 50));
}

TEST(ChartScale, TicksAreRoundAndInsideTheSpan) {
    struct Case {
        double low, high;
        int maxCount;
        std::vector<double> ticks;
    };
    // The count is a ceiling: 0 to 100 in steps of 20 needs six ticks, so a limit of five moves on
    // to steps of 50.
    const std::vector<Case> cases = {
        {0, 100, 6, {0, 20, 40, 60, 80, 100}},
        {0, 100, 5, {0, 50, 100}},
        {0, 1, 4, {0, 0.5, 1}},
        {-3, 7, 6, {-2, 0, 2, 4, 6}},
        {0.3, 0.31, 2, {0.3, 0.31}},
        {0, 1000, 1, {0}},
        {5, 5, 4, {}},
        {0, 10, 0, {}},
    };
    for (const auto& c : cases) {
        const auto& expected = c.ticks;
        const auto ticks = chartTicks(c.low, c.high, c.maxCount);
        ASSERT_EQ(ticks.size(), expected.size()) << c.low << "…" << c.high;
        for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], expected[i], 1e-12);
    }
}

}  // namespace
}  // namespace drevon::app
