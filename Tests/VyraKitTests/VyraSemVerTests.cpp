/*
 * Checks the version type from text to number to permitted step. Parsing and construction treat
 * bad input differently: text is refused, while negative numbers passed to the constructor become
 * zero. The transition tests start from 1.2.3 and pin which error is reported for each refused
 * step. The final test repeats bumping and validation at the largest 64-bit value, where adding
 * one is impossible.
 */
#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Utilities/VyraSemVer.hpp"

namespace {

using vyra::VyraSemVer;
using vyra::VyraSemVerError;
using Kind = vyra::VyraVersionBumpKind;

TEST(VyraSemVer, ParsesStrictThreePartVersions) {
    // Surrounding whitespace is dropped, including the no-break space and line separator written
    // as bytes here. One leading v or V, a plus sign and leading zeros are accepted too. The
    // literals are split after \xA0 because the digit 2 would otherwise be read as part of the
    // escape.
    const std::pair<const char*, VyraSemVer> accepted[] = {
        {"1.2.3", {1, 2, 3}},     {" v1.2.3 \n", {1, 2, 3}}, {"V0.0.0", {0, 0, 0}},
        {"01.2.3", {1, 2, 3}},    {"+1.2.3", {1, 2, 3}},     {"\xC2\xA0" "2.0.1\xE2\x80\xA8", {2, 0, 1}},
        {"1.10.9223372036854775807", {1, 10, std::numeric_limits<std::int64_t>::max()}},
    };
    for (const auto& [text, version] : accepted) EXPECT_EQ(VyraSemVer::parsing(text), version) << text;

    // Covers missing, empty and extra parts, a second v or plus, and suffixes. 9223372036854775808
    // is one more than the largest accepted number and must be refused, not wrapped.
    for (const char* text : {"", "1.2", "1.2.3.4", "1..3", "vv1.2.3", "1.2.-3", "1.2.3-beta", "1.2.3+7", "1.2.", ".1.2",
                             "1.2.+", "1.2.++3", "1.2.3 4", "a.b.c", "1.2.9223372036854775808", "1.2.3."}) {
        EXPECT_FALSE(VyraSemVer::parsing(text).has_value()) << text;
    }
}

TEST(VyraSemVer, ParseReportsTheUntrimmedText) {
    try {
        VyraSemVer::parse(" 1.2 ");
        FAIL() << "1.2 is not a version";
    } catch (const VyraSemVerError& e) {
        // The error keeps the spaces that parsing would have trimmed, so the message shows exactly
        // what was passed in.
        EXPECT_EQ(e, VyraSemVerError::invalidFormat(" 1.2 "));
        EXPECT_STREQ(e.what(), "Invalid SemVer 2.0.0 string: ' 1.2 ' (expected MAJOR.MINOR.PATCH).");
    }
    EXPECT_EQ(VyraSemVer::parse("v3.1.4"), VyraSemVer(3, 1, 4));
}

TEST(VyraSemVer, ClampsOrdersAndDescribes) {
    EXPECT_EQ(VyraSemVer(-1, 2, 3).description(), "0.2.3");
    // Parts compare as numbers; as text "1.10.0" would sort before "1.9.9".
    EXPECT_LT(VyraSemVer(1, 9, 9), VyraSemVer(1, 10, 0));
    EXPECT_LT(VyraSemVer(1, 99, 99), VyraSemVer(2, 0, 0));
    // The repeated version collapses to one entry, which needs equality and hash to agree.
    const std::unordered_set<VyraSemVer> set{{1, 2, 3}, {1, 2, 3}, {3, 2, 1}};
    EXPECT_EQ(set.size(), 2u);
}

TEST(VyraSemVer, JsonKeepsNumbersAsTheyStand) {
    EXPECT_EQ(host::encodeJson(VyraSemVer(1, 4, 2), host::JsonStyle::compact), R"({"major":1,"minor":4,"patch":2})");
    // Decoding doesn't clamp as the constructor does, so a decoded version can hold -1.
    const auto decoded = host::decodeJson<VyraSemVer>(R"({"major":-1,"minor":0,"patch":7})");
    EXPECT_EQ(decoded.major, -1);
    EXPECT_THROW(host::decodeJson<VyraSemVer>(R"({"major":1,"minor":0})"), host::JsonDecodeError);
}

TEST(VyraSemVer, TransitionsAllowOnlySingleStepsOfTheRequestedKind) {
    const VyraSemVer from{1, 2, 3};
    // A build bump is the one kind whose version stays the same; a minor or major step resets the
    // parts after it.
    for (const auto& [to, kind] : {std::pair{VyraSemVer{1, 2, 4}, Kind::patch}, {VyraSemVer{1, 3, 0}, Kind::minor},
                                   {VyraSemVer{2, 0, 0}, Kind::major}, {VyraSemVer{1, 2, 3}, Kind::build}}) {
        EXPECT_NO_THROW(VyraSemVer::validateTransition(from, to, kind)) << to.description();
    }

    struct Refusal {
        VyraSemVer to;
        Kind kind;
        VyraSemVerError error;
    };
    // Going down is reported as a downgrade whatever kind was asked for. Skipping a number is a
    // multi-step jump. 1.3.1 raises the minor part by one but doesn't reset the patch, so it
    // counts as the wrong kind, as does 1.2.4 when a minor bump was requested.
    const Refusal refusals[] = {
        {{1, 2, 2}, Kind::build, VyraSemVerError::downgradeNotAllowed("1.2.3", "1.2.2")},
        {{0, 9, 0}, Kind::major, VyraSemVerError::downgradeNotAllowed("1.2.3", "0.9.0")},
        {{1, 2, 5}, Kind::patch, VyraSemVerError::multiStepJumpBlocked("1.2.3", "1.2.5")},
        {{1, 4, 0}, Kind::minor, VyraSemVerError::multiStepJumpBlocked("1.2.3", "1.4.0")},
        {{3, 0, 0}, Kind::major, VyraSemVerError::multiStepJumpBlocked("1.2.3", "3.0.0")},
        {{1, 3, 1}, Kind::minor, VyraSemVerError::unexpectedBumpKind(Kind::minor, "1.2.3", "1.3.1")},
        {{2, 1, 0}, Kind::major, VyraSemVerError::unexpectedBumpKind(Kind::major, "1.2.3", "2.1.0")},
        {{1, 2, 4}, Kind::minor, VyraSemVerError::unexpectedBumpKind(Kind::minor, "1.2.3", "1.2.4")},
        {{1, 2, 4}, Kind::build, VyraSemVerError::unexpectedBumpKind(Kind::build, "1.2.3", "1.2.4")},
    };
    for (const auto& refusal : refusals) {
        try {
            VyraSemVer::validateTransition(from, refusal.to, refusal.kind);
            // Records the failure without leaving the test, so the remaining refusals are still
            // checked.
            ADD_FAILURE() << "allowed " << refusal.to.description();
        } catch (const VyraSemVerError& e) {
            EXPECT_EQ(e, refusal.error) << e.what();
        }
    }
    EXPECT_EQ(VyraSemVerError::unexpectedBumpKind(Kind::minor, "1.2.3", "1.2.4").localizedDescription(),
              "Transition 1.2.3 -> 1.2.4 does not match requested 'minor' bump.");
    EXPECT_EQ(VyraSemVerError::downgradeNotAllowed("1.2.3", "1.2.2").localizedDescription(),
              "Version downgrade blocked: 1.2.3 -> 1.2.2.");
    EXPECT_EQ(VyraSemVerError::multiStepJumpBlocked("1.2.3", "1.2.5").localizedDescription(),
              "Multi-step version jump blocked by Brantovel policy: 1.2.3 -> 1.2.5. Only +1 increments are permitted.");
}

TEST(VyraSemVer, LargestComponentsNeitherOverflowNorPass) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const VyraSemVer top{1, 2, max};
    // The patch stays at its maximum, since adding one would overflow.
    EXPECT_EQ(top.bumped(Kind::patch), top);
    // A bump from here gives the same version back, so a check that only compared with the bumped
    // value would let this non-step pass.
    EXPECT_THROW(VyraSemVer::validateTransition(top, top, Kind::patch), VyraSemVerError);
    EXPECT_THROW(VyraSemVer::validateTransition(VyraSemVer{0, 0, 0}, VyraSemVer{max, 0, 0}, Kind::major),
                 VyraSemVerError);
}

}  // namespace
