/*
 * Runs the regex wrapper and the name comparison over small tables of inputs with exact expected
 * results. The regex tests go from matching options through capture groups, repeated matches and
 * replacement templates to patterns that must be refused. The last test sorts disk and volume
 * names, then checks two pairs directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "HostPlatform/LocalizedCompare.hpp"
#include "HostPlatform/Regex.hpp"

namespace {

using host::Regex;
using host::RegexOptions;
using host::RegexRange;

TEST(Regex, OptionsAndIcuSyntax) {
    struct Case {
        const char* pattern;
        RegexOptions options;
        const char* text;
        std::optional<std::string> first;
    };
    // Three patterns appear twice on the same text, with an option off and then on, so the option
    // alone accounts for the match. The lookbehind row shows that text which is only looked at
    // stays out of the match.
    const Case cases[] = {
        {"^disk[0-9]+$", {}, "disk4", "disk4"},
        {"^disk[0-9]+$", {}, "disk4s2", std::nullopt},
        {"DISK\\d", {}, "disk4", std::nullopt},
        {"DISK\\d", {.caseInsensitive = true}, "disk4", "disk4"},
        {"^disk\\d$", {}, "x\ndisk2\ny", std::nullopt},
        {"^disk\\d$", {.anchorsMatchLines = true}, "x\ndisk2\ny", "disk2"},
        {"a.b", {}, "a\nb", std::nullopt},
        {"a.b", {.dotMatchesLineSeparators = true}, "a\nb", "a\nb"},
        {"(?<=Model: )\\p{L}+", {}, "Model: Çınar", "Çınar"},
        {"\\d{4}-\\d{2}-\\d{2}-\\d{6}", {}, "report-2026-12-14-042734.ips", "2026-12-14-042734"},
        {"(?i)smart\\s+status", {}, "SMART  Status", "SMART  Status"},
    };
    for (const auto& c : cases) {
        const Regex regex(c.pattern, c.options);
        const auto match = regex.firstMatch(c.text);
        EXPECT_EQ(match ? match->group() : std::nullopt, c.first) << c.pattern << " on " << c.text;
        EXPECT_EQ(regex.test(c.text), c.first.has_value()) << c.pattern;
    }
}

TEST(Regex, GroupsReportUtf8ByteRangesAndAbsentGroups) {
    const Regex regex("(ç+)(x)?(\\d+)");
    EXPECT_EQ(regex.captureGroupCount(), 3u);
    const auto match = regex.firstMatch("Ü çç42!");
    ASSERT_TRUE(match.has_value());
    // A range is a start and a length, not an end: "çç42" is 4 + 2 = 6 bytes from byte 3.
    EXPECT_EQ(match->ranges[0], (RegexRange{3, 6}));  // "Ü " is three bytes, each "ç" two
    EXPECT_EQ(match->group(1), "çç");
    // An optional group that took no part is absent, not empty. Group 9, which the pattern does
    // not have, reads the same way and does not throw.
    EXPECT_EQ(match->ranges[2], std::nullopt);
    EXPECT_EQ(match->group(2), std::nullopt);
    EXPECT_EQ(match->group(3), "42");
    EXPECT_EQ(match->group(9), std::nullopt);
}

TEST(Regex, AllMatchesInOrderIncludingEmptyOnes) {
    const auto disks = Regex("disk(\\d+)").allMatches("disk1 disk22, disk3");
    std::vector<std::string> numbers;
    for (const auto& m : disks) numbers.push_back(*m.group(1));
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "22", "3"}));

    // At 0 the "a" is no digit, so the match is empty and the search moves on one character; "1"
    // matches at 1, and one more empty match is found at the end of the text.
    const auto empties = Regex("\\d*").allMatches("a1");
    ASSERT_EQ(empties.size(), 3u);
    EXPECT_EQ(empties[0].ranges[0], (RegexRange{0, 0}));
    EXPECT_EQ(empties[1].ranges[0], (RegexRange{1, 1}));
    EXPECT_EQ(empties[2].ranges[0], (RegexRange{2, 0}));
}

TEST(Regex, ReplaceAllExpandsTemplates) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* replacement;
        const char* expected;
    };
    // A backslash makes the dollar literal, as does having no digit after it, and a group that
    // took no part expands to nothing. In the last row x* matches emptily before "a", before "b"
    // and at the end, which gives three dashes.
    const Case cases[] = {
        {"disk(\\d+)", "disk1 and disk22", "drive $1", "drive 1 and drive 22"},
        {"disk(\\d+)", "disk1", "[$0]", "[disk1]"},
        {"disk(\\d+)", "disk1", "$12", "12"},  // only group 1 exists, so "2" is literal
        {"disk(\\d+)", "disk1", "\\$1 costs $", "$1 costs $"},
        {"a(b)?", "a", "<$1>", "<>"},
        {"Bearer [A-Za-z0-9._-]+", "Authorization: Bearer abc.def", "Bearer <redacted>",
         "Authorization: Bearer <redacted>"},
        {"x*", "ab", "-", "-a-b-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern).replaceAll(c.text, c.replacement), c.expected) << c.pattern << " / " << c.replacement;
    }
}

TEST(Regex, PatternsThatDoNotCompileAreRefused) {
    // An open group, an open set, bounds in reverse and a lone backslash. compile answers with an
    // absent value where the constructor throws.
    for (const char* bad : {"(", "[a-", "a{2,1}", "\\"}) {
        EXPECT_FALSE(Regex::compile(bad).has_value()) << bad;
        EXPECT_THROW(Regex{bad}, host::RegexError) << bad;
    }
    EXPECT_TRUE(Regex::compile("ok").has_value());
}

TEST(LocalizedStandardCompare, OrdersNamesAsPeopleRead) {
    // Runs of digits compare by value, so disk1s2 precedes disk1s10 and disk2 precedes disk10.
    // Case does not separate Disk3 from its neighbours, and an accent only decides between names
    // otherwise alike.
    std::vector<std::string> names{"disk10", "Disk3", "disk2", "disk1s10", "disk1s2", "Élan", "elan", "zeta", "alpha"};
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return host::localizedStandardCompare(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "disk1s2", "disk1s10", "disk2", "Disk3", "disk10", "elan",
                                               "Élan", "zeta"}));
    // Names that differ only in case are equivalent, so std::sort may leave them in either order;
    // the list above holds no such pair.
    EXPECT_EQ(host::localizedStandardCompare("disk2", "DISK2"), std::weak_ordering::equivalent);
    EXPECT_EQ(host::localizedStandardCompare("resume", "résumé"), std::weak_ordering::less);
}

}  // namespace
