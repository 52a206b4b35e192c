/*
 * Exercises the JSON codec through a small record type whose conversions are written with the
 * chained object writer and reader. The tests cover the exact text the encoder produces, the
 * strictness of decoding into typed fields, and the handling of invalid text, control characters
 * and Base64. Many cases start from one valid document and change a single spot, so that document
 * must stay decodable for the refusals to mean anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"
#include "HostPlatform/Uuid.hpp"

namespace sample {

enum class Tier { good, slow };
constexpr auto tierTable = host::makeRawTable<Tier, std::string_view>({{Tier::good, "good"}, {Tier::slow, "slow"}});
std::string_view rawValue(Tier t) { return tierTable.raw(t); }
// The Tag argument carries Tier in its type, which lets argument-dependent lookup find this
// overload from templates in host; a string_view alone could not select it.
std::optional<Tier> fromRawValue(host::Tag<Tier>, std::string_view raw) { return tierTable.find(raw); }

struct Inner {
    double speed = 0;
};
void toJson(host::Json& out, const Inner& v) { host::JsonObjectWriter{out}("speed", v.speed); }
void fromJson(const host::Json& in, Inner& v) { host::JsonObjectReader{in}("speed", v.speed); }

// Has a field for each conversion under test: text, signed and unsigned integers, an optional, an
// enum, nested records, a date and a UUID.
struct Record {
    std::string name;
    std::int32_t count = 0;
    std::uint64_t bytes = 0;
    std::optional<std::string> note;
    Tier tier = Tier::good;
    std::vector<Inner> inners;
    std::chrono::system_clock::time_point when{};
    host::Uuid id;
};
// The order of the calls does not decide the order of the output, where the keys are sorted.
void toJson(host::Json& out, const Record& v) {
    host::JsonObjectWriter{out}("name", v.name)("count", v.count)("bytes", v.bytes)("note", v.note)("tier", v.tier)(
        "inners", v.inners)("when", v.when)("id", v.id);
}
// The keys must stay the same as in toJson, or a record would not read back from its own text.
void fromJson(const host::Json& in, Record& v) {
    host::JsonObjectReader{in}("name", v.name)("count", v.count)("bytes", v.bytes)("note", v.note)("tier", v.tier)(
        "inners", v.inners)("when", v.when)("id", v.id);
}

}  // namespace sample

namespace {

// The keys are already sorted and "note" is left out, so the encoder's output differs from this
// text just in whitespace and in the slash, which it writes as \/.
const char* kValid = R"({"bytes":18446744073709551615,"count":3,"id":"9A2F7B8C-1D2E-4F30-8A41-B52C63D74E85",
  "inners":[{"speed":1.5}],"name":"a/b","tier":"slow","when":"2026-12-14T04:27:34Z"})";

TEST(JsonCodec, RoundTripsWithSortedKeysAndOmittedOptionals) {
    const auto record = host::decodeJson<sample::Record>(kValid);
    // 2^64 - 1 has no exact double, so this also shows that the number is not read by way of
    // floating point.
    EXPECT_EQ(record.bytes, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(record.tier, sample::Tier::slow);
    EXPECT_FALSE(record.note.has_value());
    const auto text = host::encodeJson(record, host::JsonStyle::compact);
    EXPECT_EQ(text,
              R"({"bytes":18446744073709551615,"count":3,"id":"9A2F7B8C-1D2E-4F30-8A41-B52C63D74E85",)"
              R"("inners":[{"speed":1.5}],"name":"a\/b","tier":"slow","when":"2026-12-14T04:27:34Z"})");
    EXPECT_EQ(host::encodeJson(host::decodeJson<sample::Record>(text), host::JsonStyle::compact), text);
}

TEST(JsonCodec, PrettyFormHasOneMemberPerLine) {
    sample::Inner inner{2};
    // The speed 2 is printed as 2.0, which keeps it recognisable as a real number.
    EXPECT_EQ(host::encodeJson(std::vector<sample::Inner>{inner}), "[\n  {\n    \"speed\" : 2.0\n  }\n]");
}

TEST(JsonCodec, StrictDecodingRefusesBadRecords) {
    struct Case {
        const char* what;
        std::string from;
        std::string to;
    };
    // Each case swaps one fragment of the valid text. 2147483648 is one above the int32 maximum,
    // and 1.0 is refused for an integer field although its value is whole.
    const Case cases[] = {
        {"missing required key", R"("name":"a/b",)", ""},
        {"fraction for an integer", R"("count":3)", R"("count":1.0)"},
        {"int32 out of range", R"("count":3)", R"("count":2147483648)"},
        {"negative unsigned", R"("bytes":18446744073709551615)", R"("bytes":-1)"},
        {"wrong type", R"("name":"a/b")", R"("name":5)"},
        {"unknown raw value", R"("tier":"slow")", R"("tier":"Slow")"},
        {"bad date", R"(04:27:34Z")", R"(04:27:34.5Z")"},
        {"bad nested record", R"({"speed":1.5})", R"({"speed":"fast"})"},
    };
    for (const auto& c : cases) {
        std::string text = kValid;
        const auto at = text.find(c.from);
        // A fragment that no longer occurs in the valid text stops the test here with the case's
        // name; replace() would throw out_of_range for npos.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        EXPECT_THROW(host::decodeJson<sample::Record>(text), host::JsonDecodeError) << c.what;
    }
}

TEST(JsonCodec, NullAndMissingOptionalReadTheSame) {
    std::string text = kValid;
    // Position 1 is just after the opening brace, so the new member needs its own trailing comma.
    text.insert(1, R"("note":null,)");
    EXPECT_FALSE(host::decodeJson<sample::Record>(text).note.has_value());
}

TEST(JsonCodec, RefusesNonFiniteNumbers) {
    // JSON has no notation for NaN or infinity, so encoding throws instead of writing something a
    // reader would refuse.
    EXPECT_THROW(host::encodeJson(sample::Inner{std::nan("")}), host::JsonEncodeError);
    EXPECT_THROW(host::encodeJson(sample::Inner{std::numeric_limits<double>::infinity()}), host::JsonEncodeError);
}

TEST(JsonCodec, InvalidTextAndInvalidUtf8) {
    EXPECT_THROW(host::parseJson("{\"a\":1"), host::JsonDecodeError);
    // A whole document with a NUL after it (a process's command line read as a file) is no document.
    for (const auto& text : {std::string("{\"a\":1}\0", 8), std::string("{\"a\":1}\0{\"b\":2}", 15),
                             std::string("{\"a\":\"x\0\"}", 10)}) {
        // The texts are built with explicit lengths, since a plain C string would end at the first
        // NUL and leave that byte out of the test.
        EXPECT_THROW(host::parseJson(text), host::JsonDecodeError) << text.size();
    }
    // The byte 0xFF can never occur in UTF-8 and becomes U+FFFD, the bytes EF BF BD, while the
    // valid control character 0x01 is kept as an escape.
    EXPECT_EQ(host::serializeJson(host::Json(std::string("ok\xff\x01")), host::JsonStyle::compact),
              "\"ok\xEF\xBF\xBD\\u0001\"");
}

// Characters that steer a terminal or reorder a line are written as escapes: the text stays valid
// UTF-8 (ASCII, here) and reads back exactly as it was; the characters around them stay as they are.
TEST(JsonCodec, ControlCharactersAreEscapedAndReadBackWhole) {
    // Pairs of raw text and expected JSON. The literal with "b" is split because a hex escape
    // takes every hex digit that follows, so \xA8b would be read as one escape.
    const std::pair<std::string, std::string> cases[] = {
        {"\xE2\x80\xAEgpj.exe", "\"\\u202egpj.exe\""},
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\"\\u202a\\u202b\\u202c\\u202d\""},
        {"\xE2\x81\xA6x\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\"\\u2066x\\u2067\\u2068\\u2069\""},
        {"del\x7F c1\xC2\x9B", "\"del\\u007f c1\\u009b\""},
        // Line and paragraph separators (a reader of lines breaks there) and the bidirectional marks.
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\"\\u200e\\u200f\\u061c\""},
        // Neighbours of those: a narrow no-break space, an unassigned code point, a zero-width joiner and the
        // Arabic semicolon beside the Arabic letter mark.
        {"\xE2\x80\xAF\xE2\x81\xA5\xE2\x80\x8D \xC2\xA0\xD8\x9B", "\"\xE2\x80\xAF\xE2\x81\xA5\xE2\x80\x8D \xC2\xA0\xD8\x9B\""},
    };
    for (const auto& [text, json] : cases) {
        EXPECT_EQ(host::serializeJson(host::Json(text), host::JsonStyle::compact), json) << json;
        // The way back is checked from the expected JSON, so a mistake in the writer cannot be
        // hidden by a matching one in the reader.
        EXPECT_EQ(host::parseJson(json).get<std::string>(), text) << json;
    }
}

TEST(JsonCodec, Base64RoundTrip) {
    // Lengths 0 to 6 meet every remainder modulo 3, and so every amount of padding. The bytes run
    // from 250 up to 255, so the high bit is set throughout.
    for (std::size_t n = 0; n < 7; ++n) {
        std::vector<std::uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(250 + i);
        EXPECT_EQ(host::base64Decode(host::base64Encode(bytes)), bytes) << n;
    }
    // Three characters do not fill a group of four, and the missing padding is not assumed.
    EXPECT_FALSE(host::base64Decode("abc").has_value());
}

}  // namespace
