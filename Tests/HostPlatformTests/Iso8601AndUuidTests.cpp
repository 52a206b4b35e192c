/*
 * Checks the text forms of time points and UUIDs in both directions, along with the malformed
 * texts their parsers refuse with an empty optional. Whole seconds and milliseconds have separate
 * format and parse functions, and each parser is strict about its own form.
 */
#include <gtest/gtest.h>

#include <set>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/Uuid.hpp"

namespace {

using namespace std::chrono;

TEST(Iso8601, FormatsAndParsesWholeSecondsAndMillis) {
    const auto t = sys_days{2026y / 12 / 14} + 4h + 27min + 34s + 123ms;
    EXPECT_EQ(host::iso8601::format(t), "2026-12-14T04:27:34Z");
    EXPECT_EQ(host::iso8601::formatMillis(t), "2026-12-14T04:27:34.123Z");
    // The whole-second text has lost the 123 ms, so the expected value is floored before it is
    // compared.
    EXPECT_EQ(host::iso8601::parse("2026-12-14T04:27:34Z"), time_point_cast<system_clock::duration>(floor<seconds>(t)));
    EXPECT_EQ(host::iso8601::parseMillis("2026-12-14T04:27:34.123Z"), time_point_cast<system_clock::duration>(t));
    EXPECT_EQ(host::iso8601::parse("2026-12-14T06:27:34+02:00"), host::iso8601::parse("2026-12-14T04:27:34Z"));
    // Half a second before the epoch must round down; cutting toward zero would print
    // 1970-01-01T00:00:00Z.
    EXPECT_EQ(host::iso8601::format(sys_days{1969y / 12 / 31} + 23h + 59min + 59s + 500ms), "1969-12-31T23:59:59Z");
}

TEST(Iso8601, RefusesMalformedTexts) {
    // The last three are well-formed dates outside the range of a 64-bit nanosecond clock, which
    // ends during 2262-04-11.
    for (const char* bad : {"", "2026-12-14", "2026-12-14T04:27:34", "2026-02-30T00:00:00Z", "2026-12-14T24:00:00Z",
                            "2026-12-14T04:27:34.1Z", "2026-12-14 04:27:34Z", "2026-12-14T04:27:34Zjunk",
                            "8063-01-01T00:00:00Z", "0001-01-01T00:00:00Z", "2262-04-12T00:00:00Z"}) {
        EXPECT_FALSE(host::iso8601::parse(bad).has_value()) << bad;
    }
    const auto latest = host::iso8601::parse("2262-04-11T00:00:00Z");
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(host::iso8601::format(*latest), "2262-04-11T00:00:00Z");
    EXPECT_FALSE(host::iso8601::parseMillis("2026-12-14T04:27:34.12Z").has_value());
}

TEST(Uuid, RandomV4UpperCaseAndParse) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const auto text = host::Uuid::random().uuidString();
        EXPECT_EQ(text.size(), 36u);
        // Index 14 is the first digit of the third group, which holds the UUID version.
        EXPECT_EQ(text[14], '4');
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 50u);
    const auto parsed = host::Uuid::parse("9a2f7b8c-1d2e-4f30-8a41-b52c63d74e85");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuidString(), "9A2F7B8C-1D2E-4F30-8A41-B52C63D74E85");
    // Still 36 characters with four hyphens, but one has moved to the end, so checking length and
    // count would not be enough.
    EXPECT_FALSE(host::Uuid::parse("9a2f7b8c1d2e-4f30-8a41-b52c63d74e85-").has_value());
}

}  // namespace
