/*
 * Checks the endurance arithmetic against worked rows, then the limits that tame odd input. Wear,
 * bytes written and capacity give a rated total, wear decides how much of it remains, and the
 * daily rate turns that into days and an end date. The current time is an argument, so one fixed
 * instant makes the dates exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/Iso8601.hpp"

namespace {

using drevon::EnduranceForecast;

const auto now = *host::iso8601::parse("2026-12-14T04:27:34Z");

TEST(EnduranceForecast, ReproducesTheReferenceTable) {
    struct Case {
        std::int64_t wear;
        double written;
        std::int64_t capacity;
        double daily;
        double rated;
        double remaining;
        std::int64_t days;
        double perYear;
    };
    // First row: 400 TB at 80 % wear rates the drive at 400 / 0.8 = 500 TB, of which 20 % or 100
    // TB remain, 1000 days at 100 GB a day. The second row rounds 2000 / 3 to 667, the fourth caps
    // 9000 days at 7300, and the fifth falls back to 600 TB per TB of capacity.
    const Case cases[] = {
        {80, 400e12, 1'000'000'000'000, 100, 500, 100, 1000, 36.525},
        {50, 2e12, 1'000'000'000'000, 3, 4, 2, 667, 1.09575},
        {0, 0, 100'000'000'000, 40, 150, 150, 3750, 14.61},
        {10, 50e12, 1'000'000'000'000, 50, 500, 450, 7300, 18.2625},
        {1, 5e11, 2'000'000'000'000, 0.5, 1200, 1188, 7300, 0.36525},
        {120, 900e12, 1'000'000'000'000, 50, 900, 0, 0, 18.2625},
        {-5, 3e12, 500'000'000'000, 0, 300, 300, 7300, 0.36525},
    };
    for (const auto& c : cases) {
        const auto f = EnduranceForecast::compute(c.wear, c.written, c.capacity, c.daily, now);
        EXPECT_DOUBLE_EQ(f.estimatedRatedTBW, c.rated) << c.wear;
        EXPECT_DOUBLE_EQ(f.remainingTBW, c.remaining) << c.wear;
        EXPECT_EQ(f.remainingDays, c.days) << c.wear;
        EXPECT_DOUBLE_EQ(f.annualizedTBWritten, c.perYear) << c.wear;
        EXPECT_EQ(f.projectedExhaustionDate, now + std::chrono::hours(24 * c.days)) << c.wear;
    }
}

TEST(EnduranceForecast, RuleChoiceAndInputLimits) {
    const auto worn = EnduranceForecast::compute(120, 900e12, 1'000'000'000'000, 50, now);
    EXPECT_EQ(worn.currentWearPercent, 100);
    EXPECT_EQ(worn.projectedExhaustionDate, now);

    // At 1 % wear the capacity decides, not 400 / 0.01; at 2 % the written total does, 1.5 / 0.02
    // = 75, without being raised to 150. One terabyte written is too little for that rule even at
    // 50 % wear.
    EXPECT_DOUBLE_EQ(EnduranceForecast::compute(1, 400e12, 1'000'000'000'000, 50, now).estimatedRatedTBW, 600);
    EXPECT_DOUBLE_EQ(EnduranceForecast::compute(2, 1.5e12, 1'000'000'000'000, 50, now).estimatedRatedTBW, 75);
    EXPECT_DOUBLE_EQ(EnduranceForecast::compute(50, 1e12, 1'000'000'000'000, 50, now).estimatedRatedTBW, 600);
    EXPECT_DOUBLE_EQ(EnduranceForecast::compute(0, 0, -1, 50, now).estimatedRatedTBW, 150);

    EXPECT_EQ(EnduranceForecast::compute(10, -5e12, 0, 50, now).totalTBWritten, 0.0);
    EXPECT_EQ(EnduranceForecast::compute(10, std::nan(""), 0, 50, now).totalTBWritten, 0.0);
    EXPECT_EQ(EnduranceForecast::compute(10, 0, 0, 0.2, now).assumedDailyWriteGB, 1.0);
    EXPECT_EQ(EnduranceForecast::compute(10, 0, 0, std::nan(""), now).assumedDailyWriteGB, 1.0);

    // An endless written total must neither overflow the day count nor leave it undefined.
    const auto endless = EnduranceForecast::compute(50, std::numeric_limits<double>::infinity(), 0, 10, now);
    EXPECT_EQ(endless.remainingDays, 7300);
    // With no wear left the remainder must be a plain 0, though infinity times 0 is NaN.
    const auto spent = EnduranceForecast::compute(100, std::numeric_limits<double>::infinity(), 0, 10, now);
    EXPECT_EQ(spent.remainingDays, 0);
    EXPECT_EQ(spent.remainingTBW, 0.0);
}

TEST(HealthTrendDelta, GrowingBadSectorsMeansAnIncrease) {
    drevon::HealthTrendDelta trend{.snapshotCount = 3,
                                   .minTempCelsius = std::nullopt,
                                   .avgTempCelsius = std::nullopt,
                                   .maxTempCelsius = std::nullopt};
    // Three snapshots alone show no growth; the delta left at its default must not count.
    EXPECT_FALSE(trend.hasGrowingBadSectors());
    trend.badSectorDelta = 1;
    EXPECT_TRUE(trend.hasGrowingBadSectors());
}

}  // namespace
