#include <gtest/gtest.h>

#include "HostPlatform/CharacterPrefix.hpp"

namespace {

TEST(CharacterPrefixTests, CountsWhatAReaderSeesAsOneCharacter) {
    EXPECT_EQ(host::prefixCharacters("disk3: I/O error", 5), "disk3");
    EXPECT_EQ(host::prefixCharacters("short", 240), "short");
    EXPECT_EQ(host::prefixCharacters("anything", 0), "");
    EXPECT_EQ(host::prefixCharacters("çığ", 2), "çı");
    // e + combining acute, a flag of two regional indicators, CR LF: one character each.
    EXPECT_EQ(host::prefixCharacters("e\u0301\U0001F1F9\U0001F1F7\r\nx", 3), "e\u0301\U0001F1F9\U0001F1F7\r\n");
    // A byte that is not UTF-8 is one character and is kept as it was.
    EXPECT_EQ(host::prefixCharacters("a\xFF" "bcd", 2), "a\xFF");
}

}  // namespace
