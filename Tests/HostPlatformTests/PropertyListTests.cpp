/*
 * Checks the property list reader and writer against each other and against libplist. A tree built
 * with libplist is serialized as XML and as binary, and both must parse to the same value; a value
 * written as XML must match a fixed text exactly and parse back to itself. In between, accessors
 * are asked for wrong types and missing keys, and the parser is given malformed bytes: both must
 * answer with an absent value.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "HostPlatform/PropertyList.hpp"

namespace {

using namespace std::chrono;
using host::PlistArray;
using host::PlistData;
using host::PlistDictionary;
using host::PlistValue;

// Whole seconds only: the XML form writes dates to the second, so a fraction would not survive the
// round trip in the writer's test.
const auto kDate = sys_days{2026y / 12 / 14} + 4h + 27min + 34s;

// libplist allocates the buffer, so it is copied and then released by the free function of the
// same format. The copy goes by length because the binary form holds zero bytes.
std::string serialized(plist_t root, bool binary) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    binary ? plist_to_bin(root, &bytes, &length) : plist_to_xml(root, &bytes, &length);
    std::string out(bytes, length);
    binary ? plist_to_bin_free(bytes) : plist_to_xml_free(bytes);
    return out;
}

TEST(PropertyList, BinaryAndXmlFormsGiveTheSameTree) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "DeviceIdentifier", plist_new_string("disk4"));
    plist_dict_set_item(root, "Size", plist_new_uint(2000398934016));
    // The constructor takes an unsigned number, so -20 is passed as its 64-bit pattern; the
    // expected tree below wants it read back as -20.
    plist_dict_set_item(root, "Offset", plist_new_uint(static_cast<std::uint64_t>(-20)));
    plist_dict_set_item(root, "Internal", plist_new_bool(0));
    plist_dict_set_item(root, "Ratio", plist_new_real(0.75));
    plist_dict_set_item(root, "Serial", plist_new_data("\x00\x01\xfe", 3));
    // libplist counts dates from the start of 2001 and kDate counts from 1970, so the 978307200
    // seconds between the two are taken off.
    plist_dict_set_item(root, "Checked", plist_new_date(static_cast<std::int32_t>(
                                                            duration_cast<seconds>(kDate.time_since_epoch()).count() -
                                                            978307200),
                                                        0));
    plist_t partitions = plist_new_array();
    plist_t partition = plist_new_dict();
    plist_dict_set_item(partition, "DeviceIdentifier", plist_new_string("disk4s1"));
    plist_array_append_item(partitions, partition);
    plist_dict_set_item(root, "Partitions", partitions);

    const auto fromXml = host::parsePropertyList(serialized(root, false));
    const auto fromBinary = host::parsePropertyList(serialized(root, true));
    // The containers took ownership of the items put into them, so freeing the root frees the
    // nested array and dictionary too.
    plist_free(root);
    ASSERT_TRUE(fromXml.has_value());
    ASSERT_TRUE(fromBinary.has_value());
    EXPECT_EQ(*fromXml, *fromBinary);

    const PlistDictionary expected{{
        {"Checked", PlistValue(host::PlistDate(kDate))},
        {"DeviceIdentifier", "disk4"},
        {"Internal", false},
        {"Offset", -20},
        {"Partitions", PlistArray{PlistDictionary{{{"DeviceIdentifier", "disk4s1"}}}}},
        {"Ratio", 0.75},
        {"Serial", PlistData{0x00, 0x01, 0xfe}},
        {"Size", 2000398934016},
    }};
    // Comparing one form is enough, since the two were found equal above.
    EXPECT_EQ(*fromBinary, PlistValue(expected));
}

TEST(PropertyList, AccessorsReadAWrongTypeOrMissingKeyAsAbsent) {
    const auto parsed = host::parsePropertyList(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>Name</key><string>Untitled &amp; &lt;1&gt;</string>
  <key>Count</key><integer>3</integer>
  <key>Huge</key><integer>18446744073709551615</integer>
  <key>Negative</key><integer>-1</integer>
  <key>Flag</key><true/>
  <key>Real</key><real>2.5</real>
  <key>List</key><array><string>a</string></array>
</dict></plist>)");
    ASSERT_TRUE(parsed.has_value());
    const PlistDictionary* dict = parsed->dict();
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->string("Name"), "Untitled & <1>");
    EXPECT_EQ(dict->integer("Count"), 3);
    EXPECT_EQ(dict->unsignedInteger("Count"), 3u);
    EXPECT_EQ(dict->real("Count"), 3.0);
    // An integer is given only where the asked type can hold it: 2^64 - 1 is too large for the
    // signed accessor, and -1 has no unsigned value. Both read as absent instead of wrapping
    // round.
    EXPECT_EQ(dict->unsignedInteger("Huge"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(dict->integer("Huge"), std::nullopt);
    EXPECT_EQ(dict->integer("Negative"), -1);
    EXPECT_EQ(dict->unsignedInteger("Negative"), std::nullopt);
    EXPECT_EQ(dict->boolean("Flag"), true);
    // Conversion goes one way: the integer 3 reads as the real 3.0 above, but the real 2.5 does
    // not read as an integer, and booleans and integers never stand in for each other.
    EXPECT_EQ(dict->integer("Real"), std::nullopt);
    EXPECT_EQ(dict->integer("Flag"), std::nullopt);
    EXPECT_EQ(dict->boolean("Count"), std::nullopt);
    EXPECT_EQ(dict->string("Count"), std::nullopt);
    EXPECT_EQ(dict->array("Name"), nullptr);
    EXPECT_EQ(dict->dict("List"), nullptr);
    EXPECT_EQ(dict->data("Name"), nullptr);
    EXPECT_EQ(dict->string("Missing"), std::nullopt);
    ASSERT_NE(dict->array("List"), nullptr);
    EXPECT_EQ(dict->array("List")->at(0).string(), "a");
}

TEST(PropertyList, BytesThatAreNotAPropertyListReadAsAbsent) {
    // The third text stops inside an open dictionary. The last has the binary form's magic but
    // ends two bytes later, with no room for the trailer a reader needs to find the root.
    for (const std::string& bad : {std::string(), std::string("plain text"), std::string("<plist><dict><key>a</key>"),
                                  std::string("bplist00\x01\x02", 10)}) {
        EXPECT_FALSE(host::parsePropertyList(bad).has_value()) << bad;
    }
}

// The writer sorts keys by byte value whatever order they are given in: Whole is listed before
// Removable here but comes out last, and SMART precedes Short because a capital M sorts before a
// small h.
TEST(PropertyList, XmlWriterLaysOutThePlatformForm) {
    const PlistDictionary root{{
        {"AllDisks", PlistArray{"disk0", "disk0s1"}},
        {"Content", "Apple_APFS & <co>"},
        {"Empty", PlistArray{}},
        {"Extra", PlistDictionary{}},
        {"Huge", std::numeric_limits<std::uint64_t>::max()},
        {"Negative", -5},
        {"Ratio", 0.1},
        {"Whole", 2.0},
        {"Removable", false},
        {"SMART", true},
        {"Stamp", PlistValue(host::PlistDate(kDate))},
        {"Short", PlistData{1, 2, 3, 4}},
        {"Long", PlistData(51, 0xff)},
    }};
    // Compared character for character, tabs included. Reals carry up to 17 significant digits, so
    // 0.1 becomes 0.10000000000000001 and reads back as the same double; 2.0 shortens to 2 but
    // keeps its real tag. The 51 bytes of Long encode to 68 characters with no padding.
    const std::string expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>AllDisks</key>
	<array>
		<string>disk0</string>
		<string>disk0s1</string>
	</array>
	<key>Content</key>
	<string>Apple_APFS &amp; &lt;co&gt;</string>
	<key>Empty</key>
	<array/>
	<key>Extra</key>
	<dict/>
	<key>Huge</key>
	<integer>18446744073709551615</integer>
	<key>Long</key>
	<data>
	////////////////////////////////////////////////////////////////////
		</data>
	<key>Negative</key>
	<integer>-5</integer>
	<key>Ratio</key>
	<real>0.10000000000000001</real>
	<key>Removable</key>
	<false/>
	<key>SMART</key>
	<true/>
	<key>Short</key>
	<data>
	AQIDBA==
	</data>
	<key>Stamp</key>
	<date>2026-12-14T04:27:34Z</date>
	<key>Whole</key>
	<real>2</real>
</dict>
</plist>
)";
    const auto text = host::formatXmlPropertyList(root);
    EXPECT_EQ(text, expected);
    // Reading the text back shows that types survive as well as values, such as Whole staying a
    // real.
    EXPECT_EQ(host::parsePropertyList(text), PlistValue(root));
}

}  // namespace
