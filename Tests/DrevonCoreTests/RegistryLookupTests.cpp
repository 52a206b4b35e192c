/*
 * Checks which disk name findWholeDiskBSDName picks from a device registry tree decoded from JSON,
 * and that it answers nullopt when nothing below the given entry qualifies.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Engine/RegistryLookup.hpp"

namespace {

using drevon::findWholeDiskBSDName;

TEST(RegistryLookupTests, WholeDiskIsTheFirstWholeMediaWithAPlainDiskName) {
    // Depth first: the slice flagged whole, the text "true" and the partition come before disk4.
    const auto registry = host::decodeIORegistryJson(R"json({
      "class": "IOAHCIBlockStorageDevice", "name": "service",
      "children": [
        {"class": "IOBlockStorageDriver", "name": "driver", "children": [
          {"class": "IOMedia", "name": "odd", "properties": {"BSD Name": "disk4s2", "Whole": true}},
          {"class": "IOMedia", "name": "text flag", "properties": {"BSD Name": "disk7", "Whole": "true"}},
          {"class": "IOMedia", "name": "number name", "properties": {"BSD Name": 5, "Whole": true}},
          {"class": "IOMedia", "name": "disk", "properties": {"BSD Name": "disk4", "Whole": true},
           "children": [{"class": "IOMedia", "name": "slice", "properties": {"BSD Name": "disk4s1", "Whole": false}}]},
          {"class": "IOMedia", "name": "later", "properties": {"BSD Name": "disk9", "Whole": true}}]}]})json");
    // The second argument is the entry to search below. Entry 0 is the service; entry 5 is disk4
    // itself, whose one child is a slice flagged not whole, and its sibling disk9 is out of reach.
    EXPECT_EQ(findWholeDiskBSDName(registry, 0), "disk4");
    // The service's own properties do not count, only what lies below it.
    EXPECT_EQ(findWholeDiskBSDName(registry, 5), std::nullopt);
}

TEST(RegistryLookupTests, NamesThatAreNotPlainWholeDiskNamesNeverQualify) {
    // The entries are all flagged whole, so the name alone rules them out: no digits, a slice
    // suffix, a capital, a trailing space, a prefix or a sign.
    for (const char* name : {"disk", "disk3s1", "Disk3", "disk3 ", "rdisk3", "disk-1", ""}) {
        const auto registry = host::decodeIORegistryJson(
            R"({"class": "driver", "name": "d", "children": [{"class": "IOMedia", "name": "m", "properties": {"BSD Name": ")" +
            std::string(name) + R"(", "Whole": true}}]})");
        EXPECT_EQ(findWholeDiskBSDName(registry, 0), std::nullopt) << name;
    }
}

}  // namespace
