/*
 * Feeds the container inspector built property lists and scripted tool output, and checks the map
 * it returns, keyed by physical disk. Small builders assemble a listing from volumes and
 * containers, and a wrapper calls the parser with fixed snapshot dates and purgeable bytes, so
 * that a test supplies just the listing and, if it matters, the boot volume. The last test runs
 * the whole inspection, from the two command lines to the same map, and then makes the tools fail
 * one after another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DrevonCore/Engine/PartitionHealthInspector.hpp"
#include "DrevonCoreTests/Samples/ScriptedToolRunner.hpp"
#include "HostPlatform/PropertyList.hpp"

namespace {

using drevon::PartitionHealthInspector;
using host::PlistArray;
using host::PlistDictionary;
using host::PlistValue;

PlistValue dict(std::initializer_list<std::pair<const std::string, PlistValue>> entries) {
    PlistDictionary d;
    for (const auto& [key, value] : entries) d.entries.emplace(key, value);
    return d;
}

PlistValue volume(const std::string& id, const std::string& role, std::int64_t used = 1000) {
    return dict({{"DeviceIdentifier", id}, {"Name", id + " name"}, {"Roles", PlistArray{role}},
                 {"CapacityInUse", used}, {"Encryption", true}, {"FileVault", false}, {"Locked", false}});
}

// Free space is half the ceiling in integer division, so the ceiling of -1 used further down gives
// a free size of 0 and only the total is negative.
PlistValue container(const std::string& reference, const std::string& store, std::int64_t ceiling,
                     PlistArray volumes) {
    return dict({{"ContainerReference", reference}, {"DesignatedPhysicalStore", store}, {"CapacityCeiling", ceiling},
                 {"CapacityFree", ceiling / 2}, {"Volumes", std::move(volumes)}});
}

std::string listing(PlistArray containers) {
    return host::formatXmlPropertyList(dict({{"Containers", std::move(containers)}}));
}

const std::vector<std::string> bootDates{"2024-06-02-101512", "2024-06-01-221507"};

// The default boot volume disk3s1s1 carries one suffix more than the listed disk3s1, since macOS
// runs from a snapshot of the system volume. Finding its container therefore takes more than
// comparing identifiers for equality.
std::map<std::string, drevon::PartitionContainerHealth> parse(const std::string& plist,
                                                              std::optional<std::string> bootVolume = "disk3s1s1") {
    return PartitionHealthInspector::parseAPFSListPlist(plist, 2, bootDates, 30'000'000'000, bootVolume);
}

TEST(PartitionHealthInspector, BootValuesGoOnlyToTheContainerHoldingTheBootVolume) {
    const auto plist = listing({container("disk3", "disk0s2", 500, {volume("disk3s1", "System"), volume("disk3s5", "Data")}),
                                container("disk5", "disk4s2", 900, {volume("disk5s1", "Data")}),
                                container("disk2", "disk0s3", 100, {volume("disk2s1", "Recovery")})});
    const auto map = parse(plist);
    // Three containers give two entries: disk3 and disk2 both sit on disk0, and the ceiling of 500
    // wins over 100.
    ASSERT_EQ(map.size(), 2u);
    const auto& internal = map.at("disk0");
    EXPECT_EQ(internal.containerReference, "disk3");
    EXPECT_EQ(internal.localSnapshotDates, bootDates);
    EXPECT_EQ(internal.localSnapshotCount, 2);
    EXPECT_EQ(internal.purgeableBytes, 30'000'000'000);
    // An external disk with a system volume of its own is not the running system.
    const auto& external = map.at("disk4");
    EXPECT_EQ(external.localSnapshotCount, 0);
    EXPECT_TRUE(external.localSnapshotDates.empty());
    EXPECT_EQ(external.purgeableBytes, 0);

    // With no boot volume known, no container can claim the snapshots, not even the one that got
    // them above.
    EXPECT_EQ(parse(plist, std::nullopt).at("disk0").localSnapshotCount, 0);
    // A boot container made only of preboot and recovery roles gets nothing either.
    const auto recoveryOnly = parse(listing({container("disk3", "disk0s2", 500, {volume("disk3s1", "Preboot")})}));
    EXPECT_EQ(recoveryOnly.at("disk0").localSnapshotCount, 0);
}

TEST(PartitionHealthInspector, LargestContainerPerDiskWinsAndStoresNameTheDisk) {
    // With no designated store, the disk is taken from the list of physical stores. disk12s3 must
    // give disk12, so the disk number is read with all its digits.
    auto noDesignated = dict({{"ContainerReference", "disk7"}, {"CapacityCeiling", 50},
                              {"PhysicalStores", PlistArray{dict({{"DeviceIdentifier", "disk12s3"}})}}});
    auto noStore = dict({{"ContainerReference", "disk8"}, {"CapacityCeiling", 50}});
    // diskX has no number to name a disk by. This container and the one without a store are left
    // out of the map, and the others are still read.
    auto badStore = container("disk9", "diskX", 50, {});
    const auto map = parse(listing({container("disk1", "disk0s1", 100, {}), container("disk2", "disk0s2", 300, {}),
                                    container("disk3", "disk0s3", 300, {}), noDesignated, noStore, badStore}));
    ASSERT_EQ(map.size(), 2u);
    // disk2 and disk3 tie at 300 and the earlier one in the listing stays, so a later container
    // has to be strictly larger to replace it.
    EXPECT_EQ(map.at("disk0").containerReference, "disk2");
    EXPECT_EQ(map.at("disk12").containerReference, "disk7");
}

TEST(PartitionHealthInspector, VolumeItemsReadLeniently) {
    // A missing name falls back to the device identifier, and one volume with FileVault on is
    // enough to set the flag of the whole container.
    auto bare = dict({{"DeviceIdentifier", "disk3s4"}, {"CapacityInUse", -5}, {"FileVault", true}});
    // A value of the wrong type counts as absent: the text "12" is not converted to a number, nor
    // is the bare string "System" taken as a list of one role.
    auto wrongTypes = dict({{"DeviceIdentifier", "disk3s6"}, {"CapacityInUse", "12"}, {"Roles", "System"}});
    const auto map = parse(listing({container("disk3", "disk0s2", -1, {bare, wrongTypes})}));
    const auto& health = map.at("disk0");
    EXPECT_EQ(health.capacityTotalBytes, 0);
    ASSERT_EQ(health.apfsVolumes.size(), 2u);
    EXPECT_EQ(health.apfsVolumes[0].name, "disk3s4");
    EXPECT_EQ(health.apfsVolumes[0].usedBytes, 0);
    EXPECT_TRUE(health.hasFileVaultEnabled);
    EXPECT_EQ(health.apfsVolumes[1].usedBytes, 0);
    EXPECT_TRUE(health.apfsVolumes[1].roles.empty());

    // Empty text, text that is no property list, a list with an array at the top and a Containers
    // array holding a number each give an empty map instead of an exception.
    for (const std::string& broken : std::vector<std::string>{"", "not a plist", host::formatXmlPropertyList(PlistArray{}),
                                     host::formatXmlPropertyList(dict({{"Containers", PlistArray{1}}}))}) {
        EXPECT_TRUE(parse(broken).empty());
    }
}

TEST(PartitionHealthInspector, SnapshotListingIsNewestFirstWithoutHeading) {
    // The lines arrive out of order, with a carriage return, surrounding spaces and blank lines to
    // strip. The stamps are written year first in fixed widths, so sorting them as text also sorts
    // them by time.
    const auto stamps = PartitionHealthInspector::parseLocalSnapshots(
        "Snapshots for volume group containing disk /:\n"
        "com.apple.TimeMachine.2024-06-01-221507.local\r\n"
        "  com.apple.TimeMachine.2024-06-03-091233.local  \n"
        "com.apple.TimeMachine.2024-06-02-101512.local\n\n");
    EXPECT_EQ(stamps, (std::vector<std::string>{"2024-06-03-091233", "2024-06-02-101512", "2024-06-01-221507"}));
}

TEST(PartitionHealthInspector, PurgeableBytesNeverNegative) {
    EXPECT_EQ(PartitionHealthInspector::measureBootPurgeableBytes(std::nullopt), 0);
    host::VolumeInfo root;
    // The purgeable size is the space available for important use less the plainly available
    // space: 200 - 300 would be -100 and is held at 0, while 1300 - 300 gives 1000.
    root.availableBytes = 300;
    root.importantAvailableBytes = 200;
    EXPECT_EQ(PartitionHealthInspector::measureBootPurgeableBytes(root), 0);
    root.importantAvailableBytes = 1300;
    EXPECT_EQ(PartitionHealthInspector::measureBootPurgeableBytes(root), 1000);
}

TEST(PartitionHealthInspector, InspectionRunsBothToolsAndSurvivesTheirFailures) {
    auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
    tools->answer("diskutil apfs list -plist",
                  listing({container("disk3", "disk0s2", 500, {volume("disk3s1", "System")})}));
    tools->answer("tmutil listlocalsnapshots /", "com.apple.TimeMachine.2024-06-01-221507.local\n");
    host::VolumeInfo root;
    root.availableBytes = 10;
    root.importantAvailableBytes = 25;
    // The volume reader is passed in as a function, so the purgeable size comes from the fixed
    // figures above, 25 - 10 = 15, and not from the machine running the test.
    const PartitionHealthInspector inspector(tools, [root](const std::filesystem::path&) { return root; });

    auto map = inspector.inspectAllContainers("disk3s1s1");
    EXPECT_EQ(map.at("disk0").localSnapshotDates, std::vector<std::string>{"2024-06-01-221507"});
    EXPECT_EQ(map.at("disk0").purgeableBytes, 15);

    // Losing the snapshot listing costs only the snapshots; the container must still be reported.
    tools->answer("tmutil listlocalsnapshots /", "", 1);
    map = inspector.inspectAllContainers("disk3s1s1");
    EXPECT_EQ(map.at("disk0").localSnapshotCount, 0);
    tools->missingTools.insert("tmutil");
    EXPECT_EQ(inspector.inspectAllContainers("disk3s1s1").size(), 1u);

    tools->answer("diskutil apfs list -plist", "", 1);
    EXPECT_TRUE(inspector.inspectAllContainers("disk3s1s1").empty());
    tools->missingTools.insert("diskutil");
    // Runs recorded by the earlier inspections are cleared so that the last check sees this one
    // alone. Both tools are missing by now, tmutil since the step above.
    tools->runs.clear();
    EXPECT_TRUE(inspector.inspectAllContainers("disk3s1s1").empty());
    EXPECT_TRUE(tools->runs.empty());
}

}  // namespace
