/*
 * Pins down how URL text is split into parts and how percent escapes are written and read. Parsing
 * has two levels of failure: text without a valid scheme gives no result, while a bad escape in
 * the query loses only the query items.
 */
#include <gtest/gtest.h>

#include "HostPlatform/UrlComponents.hpp"

namespace {

using host::UrlComponents;
using host::UrlQueryItem;

TEST(UrlComponents, SplitsSchemeHostPathAndQuery) {
    const auto url = UrlComponents::parse("Pelorin://user:pw@Carve:8080/some/path?a=1&b&c=x%2Fy+z&=v#frag?x=1");
    // User, password and port must not leak into the host, nor the fragment's "?x=1" into the
    // query.
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "Pelorin");
    EXPECT_EQ(url->host, "Carve");
    EXPECT_EQ(url->path, "/some/path");
    // "b" has no equals sign and so no value, "=v" has an empty name, and a plus sign stays a plus
    // instead of becoming a space.
    EXPECT_EQ(url->queryItems, (std::vector<UrlQueryItem>{{"a", "1"}, {"b", std::nullopt}, {"c", "x/y+z"}, {"", "v"}}));
}

TEST(UrlComponents, KnowsWhatItCannotRead) {
    EXPECT_FALSE(UrlComponents::parse("/dev/rdisk4").has_value());
    EXPECT_FALSE(UrlComponents::parse("1abc:x").has_value());
    EXPECT_FALSE(UrlComponents::parse("").has_value());

    const auto opaque = UrlComponents::parse("mailto:someone@example.com");
    ASSERT_TRUE(opaque.has_value());
    EXPECT_FALSE(opaque->host.has_value());
    EXPECT_EQ(opaque->path, "someone@example.com");
    EXPECT_FALSE(opaque->queryItems.has_value());

    const auto brokenQuery = UrlComponents::parse("x://h?ok=1&bad=%4");
    ASSERT_TRUE(brokenQuery.has_value());
    EXPECT_FALSE(brokenQuery->queryItems.has_value());
    EXPECT_EQ(UrlComponents::parse("x://[::1]:80/")->host, "::1");
    // A bare question mark gives one nameless item, which differs from having no query.
    EXPECT_EQ(UrlComponents::parse("x://h?")->queryItems, (std::vector<UrlQueryItem>{{"", std::nullopt}}));
}

TEST(UrlComponents, PercentEncodingKeepsUnreservedCharactersAndSlashesAndRoundTrips) {
    EXPECT_EQ(host::percentEncoded("/dev/rdisk5"), "/dev/rdisk5");
    EXPECT_EQ(host::percentEncoded("a b&c=d?#%~_.-"), "a%20b%26c%3Dd%3F%23%25~_.-");
    const std::string bytes = "Ägypten,\n\x01\xff";
    EXPECT_EQ(host::percentEncoded(bytes), "%C3%84gypten%2C%0A%01%FF");
    EXPECT_EQ(host::percentDecoded(host::percentEncoded(bytes)), bytes);
}

}  // namespace
