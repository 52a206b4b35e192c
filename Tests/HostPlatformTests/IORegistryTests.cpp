/*
 * Decodes one JSON device tree into a registry and checks what its queries return, then checks the
 * trees the decoder must refuse and the JSON round trip of property values. Queries hand back
 * entry ids, and the tests pass those ids to entry, parent, descendants and property to reach
 * names and values. Typed accessors such as integer() or array() return a pointer that is null
 * when the value has another kind. The expected counts and orders depend on the exact content of
 * the sample tree, so a change there has to be followed through the first test.
 */
#include <gtest/gtest.h>

#include "HostPlatform/Registry/IORegistry.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using host::IORegistry;
using host::PropValue;

// Holds eight entries, nested up to five levels below the root. "Bytes (Read)" is 2^63, one more
// than INT64_MAX, to reach the saturating path, and "dies-per-bus" mixes numbers with a string to
// show that an array may hold several kinds.
constexpr const char* sampleTree = R"json({
  "class": "IORegistryEntry", "name": "Root",
  "children": [
    {"class": "IOAHCIBlockStorageDevice", "name": "ST2000DM008", "device": "disk1",
     "properties": {"SMART Capable": true,
                    "Device Characteristics": {"Medium Type": "Rotational", "Serial Number": "ZFL1ABCD"}},
     "children": [
       {"class": "IOBlockStorageDriver", "name": "IOBlockStorageDriver",
        "properties": {"Statistics": {"Bytes (Read)": 9223372036854775808, "Operations (Read)": 12}},
        "children": [
          {"class": "IOMedia", "name": "ST2000DM008 Media",
           "properties": {"BSD Name": "disk1", "Whole": true, "Size": 2000398934016},
           "children": [
             {"class": "IOGUIDPartitionScheme", "name": "GUID_partition_scheme",
              "children": [{"class": "IOMedia", "name": "Data",
                            "properties": {"BSD Name": "disk1s2", "Whole": false}}]}]},
          {"class": "IOMedia", "name": "Sibling", "properties": {"BSD Name": "disk9", "Whole": true}}]}]},
    {"class": "IONVMeBlockStorageDevice", "name": "APPLE SSD",
     "properties": {"NVMe SMART Capable": true, "SMART Capable": false, "Ratio": 0.5,
                    "Page": {"$data": ["00 01 02 03", "fe ff"]}, "dies-per-bus": [4, 4, "x"]}}
  ]})json";

TEST(IORegistryTests, JsonTreeKeepsStructureOrderAndKinds) {
    const IORegistry registry = host::decodeIORegistryJson(sampleTree);
    ASSERT_EQ(registry.size(), 8u);

    // The value counts as well as the key: the NVMe entry also has "SMART Capable", but as false,
    // so one match is left.
    const auto ahci = registry.matchingProperty("SMART Capable", PropValue(true));
    ASSERT_EQ(ahci.size(), 1u);
    EXPECT_EQ(registry.entry(ahci[0]).backingDevice, "disk1");
    // The root has id 0 and is the one entry without a parent, so parent() gives an empty optional
    // there.
    EXPECT_EQ(registry.parent(ahci[0]), 0u);
    EXPECT_FALSE(registry.parent(0));

    // Depth first, children in order: the partition comes before the sibling media.
    std::vector<std::string> names;
    // The starting entry is not among its own descendants; the list begins with its first child.
    for (const auto id : registry.descendants(ahci[0])) names.push_back(registry.entry(id).name);
    EXPECT_EQ(names, (std::vector<std::string>{"IOBlockStorageDriver", "ST2000DM008 Media", "GUID_partition_scheme",
                                               "Data", "Sibling"}));

    const auto partition = registry.matchingBSDName("disk1s2");
    ASSERT_TRUE(partition);
    EXPECT_EQ(registry.entry(*registry.parent(*partition)).className, "IOGUIDPartitionScheme");
    // "disk1s" is a prefix of "disk1s2" and must still find nothing, as BSD names are compared
    // whole.
    EXPECT_FALSE(registry.matchingBSDName("disk1s"));
    // The three are the whole-disk media, the partition "Data" and "Sibling"; the partition scheme
    // has a class of its own.
    EXPECT_EQ(registry.matchingClass("IOMedia").size(), 3u);

    const auto driver = registry.matchingClass("IOBlockStorageDriver").at(0);
    const auto* stats = registry.property(driver, "Statistics")->dictionary();
    ASSERT_NE(stats, nullptr);
    // A counter beyond the signed range saturates instead of wrapping negative.
    EXPECT_EQ(*stats->at("Bytes (Read)").integer(), INT64_MAX);

    const auto nvme = registry.matchingClass("IONVMeBlockStorageDevice").at(0);
    EXPECT_EQ(*registry.property(nvme, "Ratio")->real(), 0.5);
    // The strings under "$data" are joined into one run of bytes: four from the first and two from
    // the second.
    EXPECT_EQ(*registry.property(nvme, "Page")->data(), (PropValue::Data{0, 1, 2, 3, 0xFE, 0xFF}));
    EXPECT_EQ(registry.property(nvme, "dies-per-bus")->array()->at(2), PropValue("x"));
    EXPECT_EQ(registry.property(nvme, "Ratio")->integer(), nullptr);  // kinds never convert
    EXPECT_EQ(registry.property(nvme, "missing"), nullptr);
}

TEST(IORegistryTests, MalformedTreesAreRefused) {
    // Apart from the last text, which is cut off, these are well-formed JSON, so the refusal has
    // to come from the tree's own rules.
    const char* bad[] = {
        R"({"name": "Root"})",                                                  // no class
        R"({"class": "A", "name": "B", "children": {}})",                         // children not a list
        R"({"class": "A", "name": "B", "children": [{"class": "C", "name": "D", "properties": {"x": null}}]})",
        R"({"class": "A", "name": "B", "properties": {"p": {"$data": "0g"}}})",   // not hex
        R"({"class": "A", "name": "B", "properties": {"p": {"$data": "0 1"}}})",  // blank inside a byte
        R"({"class": "A", "name": "B", "properties": {"p": {"$data": "abc"}}})",  // odd digit count
        "[",
    };
    for (const char* text : bad) {
        // Another exception type would fail the test too: callers can rely on JsonDecodeError for
        // syntax and structure alike.
        EXPECT_THROW(host::decodeIORegistryJson(text), host::JsonDecodeError) << text;
    }
}

TEST(IORegistryTests, PropertyValuesRoundTripThroughJson) {
    // One value of each kind, nested in a dictionary. 2.25 is exact in binary, so comparing for
    // equality is sound after the trip through text.
    const PropValue value(PropValue::Dictionary{
        {"flag", true},
        {"count", std::int64_t{-3}},
        {"ratio", 2.25},
        {"text", "Solid State"},
        {"bytes", PropValue::Data{0x00, 0xAB}},
        {"list", PropValue::Array{1, "two"}},
    });
    EXPECT_EQ(host::decodeJson<PropValue>(host::encodeJson(value)), value);
}

}  // namespace
