/*
 * Checks three calculations on a drive's power-on hours: the hours as text, the days of life left
 * and the average daily writes. The text is tested in Turkish and English, including a stored
 * Turkish row shown in English. The estimates are fed wear, hours and bytes written, with missing
 * and extreme values among them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"

namespace {

using drevon::SmartDiagnosticsEngine;

TEST(PowerOnHoursText, ShortTurkishFormByMagnitude) {
    struct Case {
        std::uint64_t hours;
        const char* text;
    };
    // The form changes at 24 hours and at 8760, which is 365 × 24. Between them the days and
    // leftover hours are added: 8759 is 364 × 24 + 23. From 8760 on it is years with one decimal,
    // so 10000 ÷ 8760 gives 1.1.
    for (const auto& c : {Case{0, "0 saat"}, Case{5, "5 saat"}, Case{23, "23 saat"}, Case{24, "24 s (1g 0s)"},
                          Case{50, "50 s (2g 2s)"}, Case{8759, "8759 s (364g 23s)"}, Case{8760, "8760 s (1.0 yıl)"},
                          Case{10000, "10000 s (1.1 yıl)"},
                          Case{std::numeric_limits<std::uint64_t>::max(),
                               "18446744073709551615 s (2104351365926255.0 yıl)"}}) {
        EXPECT_EQ(SmartDiagnosticsEngine::formatPowerOnHours(c.hours), c.text) << c.hours;
    }
}

// English output says hours, days and years in English; a row keeps the Turkish text it stores, and each language
// shows the row in its own units.
TEST(PowerOnHoursText, EnglishUnitsInEnglishOutput) {
    struct Case {
        std::uint64_t hours;
        const char* english;
    };
    for (const auto& c : {Case{5, "5 h"}, Case{612, "612 h (25d 12h)"}, Case{41733, "41733 h (4.8 yrs)"}}) {
        EXPECT_EQ(drevon::powerOnHoursText(c.hours, false), c.english) << c.hours;
    }
    drevon::SmartAttributeItem row;
    row.id = std::string(drevon::kPowerOnHoursRowID);
    // The English text cannot come from the stored Turkish string alone, so the row also needs its
    // raw hours and the power-on row ID.
    row.rawValue = 41733;
    row.formattedValue = SmartDiagnosticsEngine::formatPowerOnHours(41733);
    EXPECT_EQ(drevon::attributeValueIn(row, false), "41733 h (4.8 yrs)");
    EXPECT_EQ(drevon::attributeValueIn(row, true), "41733 s (4.8 yıl)");
}

TEST(RemainingLifespan, RemainingDaysFromWearAndPoweredOnDays) {
    struct Case {
        std::optional<std::int64_t> wear;
        std::optional<std::uint64_t> hours;
        std::optional<std::int64_t> days;
    };
    // The estimate is powered-on days × (100 − wear) ÷ wear, kept between 1 and 3650 unless wear
    // is 100. For wear 3 and 2000 hours, 83.33 × 97 ÷ 3 gives 2694. Under 24 hours there is no
    // estimate.
    for (const auto& c : {
             Case{0, 100, 3650},
             Case{50, 24, 1},       // one elapsed day × 50 ÷ 50
             Case{100, 5000, 0},
             Case{99, 24, 1},       // rounds to 0, held at 1
             Case{1, 2400, 3650},   // 9,900 days, held at 3650
             Case{3, 2000, 2694},
             Case{-4, 2000, 3650},
             Case{50, 10, std::nullopt},
             Case{std::nullopt, 2000, std::nullopt},
             Case{50, std::nullopt, std::nullopt},
             Case{1, std::numeric_limits<std::uint64_t>::max(), 3650},
         }) {
        const auto estimate = SmartDiagnosticsEngine::estimateRemainingLifespan(c.wear, c.hours, std::nullopt);
        EXPECT_EQ(estimate.remainingDays, c.days) << c.wear.value_or(-1) << " " << c.hours.value_or(0);
        EXPECT_FALSE(estimate.dailyWriteGB.has_value());
    }
}

TEST(RemainingLifespan, DailyWritesNeedADayOfPowerOnTimeAndSomeWrites) {
    // 48 hours are two days, and 10e9 bytes are 10 decimal GB, hence 5.0 a day.
    auto estimate = SmartDiagnosticsEngine::estimateRemainingLifespan(std::nullopt, 48, 10e9);
    ASSERT_TRUE(estimate.dailyWriteGB.has_value());
    EXPECT_DOUBLE_EQ(*estimate.dailyWriteGB, 5.0);

    EXPECT_FALSE(SmartDiagnosticsEngine::estimateRemainingLifespan(std::nullopt, 23, 10e9).dailyWriteGB.has_value());
    EXPECT_FALSE(SmartDiagnosticsEngine::estimateRemainingLifespan(std::nullopt, 48, 0.0).dailyWriteGB.has_value());
    EXPECT_FALSE(SmartDiagnosticsEngine::estimateRemainingLifespan(std::nullopt, std::nullopt, 10e9).dailyWriteGB.has_value());
    EXPECT_FALSE(SmartDiagnosticsEngine::estimateRemainingLifespan(std::nullopt, 48, std::numeric_limits<double>::infinity())
                     .dailyWriteGB.has_value());
}

}  // namespace
