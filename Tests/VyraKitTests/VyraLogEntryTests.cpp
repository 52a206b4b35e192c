/*
 * Pins the forms in which a log entry leaves and re-enters the program: the level names, the
 * compact JSON line and the plain text line. Reading is strict, so a line with a missing key, a
 * wrong type or an unknown level is rejected whole.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/VyraLogEntry.hpp"

namespace {

using vyra::VyraLogEntry;
using vyra::VyraLogLevel;

TEST(VyraLogLevel, OrderLabelsAndRawValues) {
    const auto& cases = allCases(host::Tag<VyraLogLevel>{});
    ASSERT_EQ(cases.size(), 4u);
    // Ties the order of the list to the comparison operators, so moving a level in one without the
    // other fails here.
    EXPECT_TRUE(std::is_sorted(cases.begin(), cases.end()));
    EXPECT_LT(VyraLogLevel::info, VyraLogLevel::warn);
    std::string labels;
    for (const auto level : cases) {
        labels += vyra::label(level) + " ";
        EXPECT_EQ(fromRawValue(host::Tag<VyraLogLevel>{}, rawValue(level)), level);
    }
    EXPECT_EQ(labels, "DEBUG INFO WARN ERROR ");
    EXPECT_FALSE(fromRawValue(host::Tag<VyraLogLevel>{}, "fatal").has_value());
    // Raw values are lower case and matched exactly. The upper-case labels are for display and
    // can't be read back.
    EXPECT_FALSE(fromRawValue(host::Tag<VyraLogLevel>{}, "INFO").has_value());
}

// The initializer follows the order of the fields, while the JSON keys are sorted by name, so
// "build" comes first though it is given last. Each slash is written as "\/", which decoding turns
// back: the round trip must give an equal entry. The plain line leaves slashes and quotes as they
// are.
TEST(VyraLogEntry, JsonLineIsCompactSortedWithEscapedSolidus) {
    const VyraLogEntry entry{"9A2F7B8C-1D2E-4F30-8A41-B52C63D74E85", "2026-12-13T00:45:12.345Z", VyraLogLevel::info,
                             "hardware", "disk2 mounted at /Volumes/Backup \"A\"", "1.0.0", "100"};
    const std::string line = host::encodeJson(entry, host::JsonStyle::compact);
    EXPECT_EQ(line,
              R"({"build":"100","category":"hardware","id":"9A2F7B8C-1D2E-4F30-8A41-B52C63D74E85","level":"info",)"
              R"("message":"disk2 mounted at \/Volumes\/Backup \"A\"","timestamp":"2026-12-13T00:45:12.345Z",)"
              R"("version":"1.0.0"})");
    EXPECT_EQ(host::decodeJson<VyraLogEntry>(line), entry);
    EXPECT_EQ(entry.plainTextLine(),
              "[2026-12-13T00:45:12.345Z] [INFO] [v1.0.0#100] [hardware] disk2 mounted at /Volumes/Backup \"A\"");
}

TEST(VyraLogEntry, ReadingNeedsAllKeysAndAKnownLevel) {
    const std::string complete =
        R"({"build":"100","category":"c","id":"X","level":"warn","message":"m","timestamp":"t","version":"1.0.0"})";
    EXPECT_EQ(host::decodeJson<VyraLogEntry>(complete).level, VyraLogLevel::warn);
    // One fault in each line: a level that doesn't exist, no version, and a build given as a
    // number instead of a string.
    for (const char* bad : {
             R"({"build":"100","category":"c","id":"X","level":"fatal","message":"m","timestamp":"t","version":"1"})",
             R"({"build":"100","category":"c","id":"X","level":"info","message":"m","timestamp":"t"})",
             R"({"build":100,"category":"c","id":"X","level":"info","message":"m","timestamp":"t","version":"1"})",
         }) {
        EXPECT_THROW(host::decodeJson<VyraLogEntry>(bad), host::JsonDecodeError) << bad;
    }
}

}  // namespace
