#include <gtest/gtest.h>

#include "HostPlatform/UnicodeText.hpp"

namespace {

TEST(UnicodeText, TrimsUnicodeWhiteSpaceAndLineBreaksOnly) {
    EXPECT_EQ(host::trimmingWhitespaceAndNewlines(" \t\r\n Samsung SSD \n"), "Samsung SSD");
    // No-break space, ideographic space and the line separator count as white space.
    EXPECT_EQ(host::trimmingWhitespaceAndNewlines("\u00A0\u3000Disk\u2028"), "Disk");
    EXPECT_EQ(host::trimmingWhitespaceAndNewlines("   "), "");
    EXPECT_EQ(host::trimmingWhitespaceAndNewlines("a  b"), "a  b");
    // Invalid UTF-8 at an end stays, so the trim never splits or eats bytes it cannot read.
    EXPECT_EQ(host::trimmingWhitespaceAndNewlines(" \xff "), "\xff");
}

TEST(UnicodeText, LowercasesWithoutLocaleRules) {
    EXPECT_EQ(host::lowercased("Case-sensitive APFS"), "case-sensitive apfs");
    EXPECT_EQ(host::lowercased("INTERNAL"), "internal");  // never the Turkish dotless i
    EXPECT_EQ(host::lowercased("ÇIKAR"), "çikar");
    EXPECT_EQ(host::lowercased(""), "");
}

TEST(UnicodeText, ComposesCanonicallyEquivalentTexts) {
    EXPECT_EQ(host::canonicallyComposed("Fotog\u0306raflar/Cafe\u0301"), "Fotoğraflar/Café");
    EXPECT_EQ(host::canonicallyComposed("plain"), "plain");
    EXPECT_EQ(host::canonicallyComposed("bad \xff byte"), "bad \xff byte");
}

TEST(UnicodeText, SplitsAtEveryLineBreak) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(host::splitAtLineBreaks("a\r\nb\u2028c\u2029d\u0085e\vf"), (Pieces{"a", "", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(host::splitAtLineBreaks("last\n"), (Pieces{"last", ""}));
    EXPECT_EQ(host::splitAtLineBreaks(""), (Pieces{""}));
}

}  // namespace
