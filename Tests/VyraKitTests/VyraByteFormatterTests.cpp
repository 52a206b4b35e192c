/*
 * Pins the exact texts made from byte counts, rates, durations, savings and CSV fields, mostly
 * through tables of input and expected output. The rows sit on the edges where a unit, a rounding
 * or a fallback changes, and the failing input is printed with the mismatch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace {

namespace bf = vyra::VyraByteFormatter;

// Bytes are whole numbers, KB and MB take one decimal, GB and TB two. TB is the last unit, so the
// largest count, about 9.22e18, stays in it as 9223372.04.
TEST(VyraByteFormatter, FormatsByteCountsInDecimalUnits) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {-5, "0 B"},
        {0, "0 B"},
        {999, "999 B"},
        {1'000, "1.0 KB"},
        {999'999, "1000.0 KB"},  // unit chosen before rounding
        {1'500'000, "1.5 MB"},
        {999'999'999, "1000.0 MB"},
        {1'000'000'000, "1.00 GB"},
        {1'234'567'890, "1.23 GB"},
        {2'000'000'000'000, "2.00 TB"},
        {std::numeric_limits<std::int64_t>::max(), "9223372.04 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(bf::format(bytes), text) << bytes;
}

// Rates stop at GB/s, so 3e12 gives 3000.00 GB/s where a count would move to TB. 1.25e6 is an
// exact tie at one decimal and gives 1.2, not 1.3.
TEST(VyraByteFormatter, FormatsRates) {
    const std::pair<double, const char*> cases[] = {
        {0.4, "0 B/s"},
        {999.5, "1000 B/s"},  // halves round away from zero, still in bytes
        {-3.0, "0 B/s"},
        {std::nan(""), "0 B/s"},
        {1'000.0, "1.0 KB/s"},
        {1.25e6, "1.2 MB/s"},
        {2.5e9, "2.50 GB/s"},
        {3e12, "3000.00 GB/s"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(bf::formatRate(rate), text) << rate;
}

// Seconds are rounded before the form is chosen: 3599.5 becomes 3600 and so gains an hour field.
// Hours do not roll into days, and a value too large to count falls back to 00:00.
TEST(VyraByteFormatter, FormatsDurationsAsClockTexts) {
    const std::pair<double, const char*> cases[] = {
        {-12.0, "00:00"},       {0.0, "00:00"},        {59.5, "01:00"},       {3599.0, "59:59"},
        {3599.4, "59:59"},      {3599.5, "1:00:00"},   {3661.0, "1:01:01"},   {90'000.0, "25:00:00"},
        {std::nan(""), "00:00"}, {1e300, "00:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(bf::formatDuration(seconds), text) << seconds;
}

// The share saved of the first size: 200 down to 50 is 75, and growth from 100 to 150 is -50. A
// first size of zero or less gives 0, as there is nothing to divide by.
TEST(VyraByteFormatter, SavingsPercent) {
    EXPECT_EQ(bf::savingsPercent(0, 10), 0.0);
    EXPECT_EQ(bf::savingsPercent(-4, 10), 0.0);
    EXPECT_DOUBLE_EQ(bf::savingsPercent(200, 50), 75.0);
    EXPECT_DOUBLE_EQ(bf::savingsPercent(100, 150), -50.0);
    // 1 minus the smallest 64-bit value does not fit in 64 bits, so the difference cannot be taken
    // in that type.
    EXPECT_TRUE(std::isfinite(bf::savingsPercent(1, std::numeric_limits<std::int64_t>::min())));
}

// Each field is wrapped in quotes and inner quotes are doubled. An apostrophe goes in front when
// the first character could make a spreadsheet read a formula; the same sign further in, as in
// a-b, is left alone.
TEST(VyraByteFormatter, CsvFieldsNeutraliseFormulasAndDoubleQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {"", R"q("")q"},
        {"=SUM(A1)", R"q("'=SUM(A1)")q"},
        {"-1", R"q("'-1")q"},
        {"\tdata", "\"'\tdata\""},
        {"+x", R"q("'+x")q"},
        {"@cmd", R"q("'@cmd")q"},
        {"\rx", "\"'\rx\""},
        {"a-b", R"q("a-b")q"},
        {"\"", R"q("""")q"},
        {"=\"x\"", R"q("'=""x""")q"},
        {"\r\nline", "\"\r\nline\""},        // CR LF is one character, not a carriage return
        {"-\xCC\x81x", "\"-\xCC\x81x\""},  // minus with a combining accent is not a minus sign
        {"Fotoğraf 1.jpg", R"q("Fotoğraf 1.jpg")q"},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(bf::csvSafeField(text), field) << text;
}

}  // namespace
