/*
 * Pins down how SmartDiagnosticsEngine learns about a drive: metadata read by walking up an I/O
 * registry, the medium judged from bus, name and registry hint, SMART JSON fetched through
 * smartctl, and APFS volumes assigned to the disks that store them. The registry tests build small
 * trees with entry() and DiskChain and look the disk up by its BSD name. The tool tests give a
 * ScriptedToolRunner an answer per command line and read back what was run. An answer stays in
 * force until the same command line gets another, so later steps of a test build on earlier ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCoreTests/Samples/ScriptedToolRunner.hpp"
#include "HostPlatform/PropertyList.hpp"

namespace {

using drevon::DriveMediumKind;
using drevon::SmartDiagnosticsEngine;
using ferrow::DiskBusProtocol;
using host::IORegistry;
using host::IORegistryEntry;
using host::PropDictionary;

// Each entry built here has the same name and an empty last field, so entries differ just in
// class, properties and place in the tree.
IORegistryEntry entry(std::string className, PropDictionary properties = {}) {
    return {std::move(className), "entry", std::move(properties), ""};
}

// root → controller → storage device → driver → media disk4, the registry's layering of one disk.
struct DiskChain {
    IORegistry registry;
    IORegistry::EntryID controller, device, driver, media;

    // The defaults give a 512-byte logical size at the media and a 4096-byte physical size at the
    // driver. Passing a dictionary replaces the default as a whole, so a test that passes its own
    // driver properties also loses the 4096.
    explicit DiskChain(PropDictionary mediaProperties = {{"Preferred Block Size", 512}},
                       PropDictionary driverProperties = {{"Physical Block Size", 4096}},
                       PropDictionary deviceProperties = {}, PropDictionary controllerProperties = {}) {
        // Built from the root down because addEntry() needs the parent's ID, while the engine
        // reads the chain the other way, from the media up.
        const auto root = registry.addEntry(entry("IORegistryEntry"));
        controller = registry.addEntry(entry("AppleANS3NVMeController", std::move(controllerProperties)), root);
        device = registry.addEntry(entry("IONVMeBlockStorageDevice", std::move(deviceProperties)), controller);
        driver = registry.addEntry(entry("IOBlockStorageDriver", std::move(driverProperties)), device);
        // Set after the caller's properties are in and before they are moved away, so the media
        // answers to "disk4" whatever a test passes.
        mediaProperties["BSD Name"] = "disk4";
        media = registry.addEntry(entry("IOMedia", std::move(mediaProperties)), driver);
    }
};

TEST(DiskMetadata, BlockSizesComeFromMediaAndNearestAncestor) {
    auto meta = SmartDiagnosticsEngine::readDiskutilMetadata(DiskChain().registry, "disk4");
    EXPECT_EQ(meta.capabilities.logicalBlockSizeBytes, 512);
    EXPECT_EQ(meta.capabilities.physicalBlockSizeBytes, 4096);
    // An empty driver dictionary leaves no physical size on the whole chain, and the logical 512
    // stands in for it.
    meta = SmartDiagnosticsEngine::readDiskutilMetadata(DiskChain({{"Preferred Block Size", 512}}, {}).registry, "disk4");
    EXPECT_EQ(meta.capabilities.physicalBlockSizeBytes, 512);

    // A name that is not in the registry gives the defaults instead of an error: writable, not
    // solid state, sizes of 0 and an empty status.
    const auto missing = SmartDiagnosticsEngine::readDiskutilMetadata(DiskChain().registry, "disk9");
    EXPECT_TRUE(missing.smartStatus.empty());
    EXPECT_FALSE(missing.solidState);
    EXPECT_TRUE(missing.capabilities.isWritable);
    EXPECT_EQ(missing.capabilities.physicalBlockSizeBytes, 0);
    EXPECT_FALSE(missing.capabilities.supportsUnmapTrim);
}

TEST(DiskMetadata, WalkReadsEachFactFromTheNearestEntryThatHasIt) {
    // The four dictionaries run from the media up to the controller. Several facts appear twice or
    // with the wrong type on purpose, so each expectation below shows which entry won and whether
    // its text was trimmed.
    DiskChain chain({{"Preferred Block Size", 4096}, {"Content", " GUID_partition_scheme \n"}, {"Writable", false}},
                    {{"IOStorageFeatures", PropDictionary{{"QueuedFlush", true}, {"Barrier", "yes"}}}},
                    {{"Device Characteristics", PropDictionary{{"Medium Type", "solid state"},
                                                               {"Product Revision Level", " 1.2 "},
                                                               {"Serial Number", 42}}},
                     {"Protocol Characteristics", PropDictionary{{"Physical Interconnect", "Apple Fabric "}}},
                     {"IOStorageFeatures", PropDictionary{{"Unmap", true}, {"QueuedFlush", false}, {"Priority", true}}}},
                    {{"SMART Status", " Verified"},
                     {"Device Characteristics", PropDictionary{{"Serial Number", " S4EVNF0 "}}},
                     {"NVMe Revision Supported", "1.10"}});
    const auto meta = SmartDiagnosticsEngine::readDiskutilMetadata(chain.registry, "disk4");
    EXPECT_EQ(meta.capabilities.partitionScheme, "GUID_partition_scheme");
    EXPECT_FALSE(meta.capabilities.isWritable);
    EXPECT_TRUE(meta.solidState);
    EXPECT_EQ(meta.firmware, "1.2");
    // The device's 42 is passed over and the walk goes on to the controller, whose " S4EVNF0 " is
    // trimmed.
    EXPECT_EQ(meta.serial, "S4EVNF0");  // a number where a text belongs counts as absent
    // The driver's features had no "Unmap", so the device's were read and overwrote QueuedFlush.
    EXPECT_EQ(meta.capabilities.supportsUnmapTrim, true);
    EXPECT_EQ(meta.capabilities.supportsQueuedFlush, false);
    // The driver's "Barrier" is the text "yes" and not a boolean, and the device's features do not
    // mention it, so the flag stays false.
    EXPECT_FALSE(meta.capabilities.supportsWriteBarrier);
    EXPECT_EQ(meta.capabilities.supportsIOPriority, true);
    EXPECT_EQ(meta.capabilities.interconnect, "Apple Fabric");
    EXPECT_EQ(meta.capabilities.nvmeRevision, "1.10");
    EXPECT_EQ(meta.smartStatus, " Verified");  // kept as the system wrote it
    // No entry here has a "Physical Block Size", so this is the media's preferred size of 4096
    // again.
    EXPECT_EQ(meta.capabilities.physicalBlockSizeBytes, 4096);

    // Two entries now carry a status. The media is nearer than the controller, so "Failing" must
    // win over "Verified".
    chain.registry = DiskChain({{"Preferred Block Size", 512}, {"SMART Status", "Failing"}}, {}, {},
                               {{"SMART Status", "Verified"}})
                         .registry;
    EXPECT_EQ(SmartDiagnosticsEngine::readDiskutilMetadata(chain.registry, "disk4").smartStatus, "Failing");
}

TEST(DiskMetadata, RevisionOfZerosIsNoFirmware) {
    // A USB bridge's own revision "0" stands for none; a real one further up still counts.
    for (const auto& [bridge, device, expected] : {std::tuple{"0", "", ""}, {"0000", "", ""}, {" 0 ", "SDM1", "SDM1"},
                                                   {"0100", "", "0100"}, {"10", "", "10"}}) {
        // The bridge's revision sits at the driver, nearer to the media than the device's. " 0 "
        // is trimmed, counts as none and lets "SDM1" through, while "0100" holds another digit and
        // is kept whole, leading zero included.
        const DiskChain chain({{"Preferred Block Size", 512}},
                              {{"Device Characteristics", PropDictionary{{"Product Revision Level", bridge}}}},
                              {{"Device Characteristics", PropDictionary{{"Product Revision Level", device}}}});
        EXPECT_EQ(SmartDiagnosticsEngine::readDiskutilMetadata(chain.registry, "disk4").firmware, expected) << bridge;
    }
}

// The media counts as the first entry, the eight hops are the second to ninth, "Near" is the tenth
// and "Far" the eleventh. The revision on "Near" must still be found and the status on "Far" must
// not, which fixes the limit from both sides.
TEST(DiskMetadata, WalkStopsAfterTenEntries) {
    IORegistry registry;
    auto parent = registry.addEntry(entry("IORegistryEntry"));
    parent = registry.addEntry(entry("Far", {{"SMART Status", "Verified"}}), parent);  // eleventh from the media
    const auto tenth = registry.addEntry(entry("Near", {{"NVMe Revision Supported", "1.4"}}), parent);
    parent = tenth;
    for (int i = 0; i < 8; ++i) parent = registry.addEntry(entry("Hop"), parent);
    registry.addEntry(entry("IOMedia", {{"BSD Name", "disk4"}}), parent);
    const auto meta = SmartDiagnosticsEngine::readDiskutilMetadata(registry, "disk4");
    EXPECT_EQ(meta.capabilities.nvmeRevision, "1.4");
    EXPECT_TRUE(meta.smartStatus.empty());
}

// The values are matched to PhysicalDiskInfo by position, so a change in the order of its fields
// has to be followed here. The removable flag fills two neighbouring fields.
ferrow::PhysicalDiskInfo disk(std::string id, DiskBusProtocol bus, std::string mediaName, std::int64_t size,
                              bool removable = false, bool image = false,
                              std::vector<ferrow::DiskVolumeInfo> volumes = {}) {
    return {std::move(id), std::move(mediaName), "", size, false, removable, removable, image, false, false, bus,
            "GUID_partition_scheme", "", std::move(volumes)};
}

TEST(MediumDetection, RulesApplyInOrderAndShortKeywordsNeedWholeWords) {
    struct Case {
        ferrow::PhysicalDiskInfo disk;
        std::optional<DriveMediumKind> registry;
        DriveMediumKind expected;
    };
    // Stands for a registry that says nothing about the medium, which leaves the decision to the
    // bus, the name and the removable flag.
    constexpr std::optional<DriveMediumKind> silent;
    constexpr auto solid = DriveMediumKind::sataSSD;
    constexpr auto spinning = DriveMediumKind::hdd;
    // The rows show which rule beats which. A disk image and an SD card keep their kind even
    // against a solid-state hint, and a hint in turn beats "Flash" in the name. With no hint,
    // "Flash" counts just for a removable disk: the same 64 GB stick is usbFlash when removable
    // and unknown when not. "T7" has to stand as a word of its own, so "SSD T7 Media" is
    // recognised and "T7Shield" is not.
    const Case cases[] = {
        {disk("disk4", DiskBusProtocol::usb, "Generic Flash Disk", 64'000'000'000, true), silent, DriveMediumKind::usbFlash},
        {disk("disk4", DiskBusProtocol::usb, "Generic Flash Disk", 64'000'000'000, true), solid, DriveMediumKind::sataSSD},
        {disk("disk4", DiskBusProtocol::usb, "Generic Disk", 2'000'000'000'000, true), spinning, DriveMediumKind::hdd},
        // A bridge that hides the drive leaves its medium unknown, never a guessed hard disk.
        {disk("disk4", DiskBusProtocol::usb, "Generic Disk", 2'000'000'000'000, true), silent, DriveMediumKind::unknown},
        {disk("disk4", DiskBusProtocol::usb, "ASMT 2115", 1'000'204'886'016), silent, DriveMediumKind::unknown},
        {disk("disk4", DiskBusProtocol::usb, "Generic Flash Disk", 64'000'000'000, false), silent, DriveMediumKind::unknown},
        {disk("disk4", DiskBusProtocol::sdCard, "SD Card Reader", 64'000'000'000), solid, DriveMediumKind::usbFlash},
        {disk("disk4", DiskBusProtocol::appleFabric, "APPLE SSD AP1024R", 1'000'000'000'000), silent, DriveMediumKind::nvmeSSD},
        {disk("disk4", DiskBusProtocol::usb, "Disk Image", 1000, false, true), solid, DriveMediumKind::virtualImage},
        {disk("disk4", DiskBusProtocol::usb, "Samsung Portable SSD T7 Media", 1'000'000'000'000), silent, DriveMediumKind::nvmeSSD},
        {disk("disk4", DiskBusProtocol::usb, "PSSD T9", 2'000'000'000'000), silent, DriveMediumKind::nvmeSSD},
        {disk("disk4", DiskBusProtocol::sata, "ST750LX003-1AC154", 750'000'000'000), spinning, DriveMediumKind::hdd},
        {disk("disk4", DiskBusProtocol::usb, "T7Shield", 1'000'000'000'000), silent, DriveMediumKind::unknown},
        {disk("disk4", DiskBusProtocol::usb, "Kingston SKC3000D2048G", 2'000'000'000'000), silent, DriveMediumKind::nvmeSSD},
        {disk("disk4", DiskBusProtocol::usb, "WD_BLACK SN850X", 2'000'000'000'000), silent, DriveMediumKind::nvmeSSD},
        {disk("disk4", DiskBusProtocol::sata, "Samsung SSD 870 EVO", 1'000'000'000'000), silent, DriveMediumKind::sataSSD},
    };
    for (const auto& c : cases) {
        // The rows share one disk ID, so a failure is told apart by its media name and hint.
        EXPECT_EQ(SmartDiagnosticsEngine::detectMediumKind(c.disk, c.registry), c.expected)
            << c.disk.mediaName << " registry=" << (c.registry ? rawValue(*c.registry) : "none");
    }
}

TEST(SmartctlRun, AcceptsTheFirstAttemptWithSmartContentWhateverItsExitStatus) {
    auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
    const std::filesystem::path smartctl = "/usr/sbin/smartctl";
    // Exit status 4 does not matter here, because the output has a "smart_status". The answer must
    // come back byte for byte, and the single entry in runs shows that no second attempt followed.
    tools->answer("smartctl -a -j /dev/disk4", R"({"smart_status": {"passed": true}})", 4);
    auto data = SmartDiagnosticsEngine::runSmartctlJSON(*tools, smartctl, "disk4");
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), R"({"smart_status": {"passed": true}})");
    EXPECT_EQ(tools->runs, std::vector<std::string>{"smartctl -a -j /dev/disk4"});

    // Cleared so that the count of 2 below covers this call alone.
    tools->runs.clear();
    // This is valid JSON but holds nothing about SMART, just smartctl's own section, so the engine
    // goes on to the "-d sat" run.
    tools->answer("smartctl -a -j /dev/disk4", R"({"smartctl": {"exit_status": 2}})", 2);
    tools->answer("smartctl -a -j -d sat /dev/disk4", R"({"ata_smart_attributes": {"table": []}})");
    data = SmartDiagnosticsEngine::runSmartctlJSON(*tools, smartctl, "disk4");
    ASSERT_TRUE(data);
    EXPECT_EQ(tools->runs.size(), 2u);

    // The first command still gives its answer without SMART content, so the result hangs on the
    // second. Empty output, an array, broken JSON and an object without SMART content must each
    // end in no data.
    for (const std::string second : {"", "[1, 2]", "not json", R"({"device": {}})"}) {
        tools->answer("smartctl -a -j -d sat /dev/disk4", second);
        EXPECT_FALSE(SmartDiagnosticsEngine::runSmartctlJSON(*tools, smartctl, "disk4")) << second;
    }
    EXPECT_FALSE(SmartDiagnosticsEngine::runSmartctlJSON(*tools, smartctl, "disk7"));  // neither run can start
}

TEST(SmartctlRun, TriesThePassThroughOnlyWhereTheBusCanCarryATACommands) {
    // An empty interconnect does not rule the pass-through out, so the second run is still tried
    // when the bus is not known.
    const struct {
        const char* interconnect;
        bool triesSat;
    } cases[] = {{"", true},          {"USB", true},          {"SATA", true},           {"SCSI", true},
                 {"VirtIO", false},   {"PCI-Express", false}, {"Apple Fabric", false},  {"Secure Digital", false},
                 {"Xen", false},      {"Disk Image", false},  {"Virtual Interface", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interconnect);
        auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
        tools->answer("smartctl -a -j /dev/disk4", R"({"smartctl": {"exit_status": 2}})", 2);
        tools->answer("smartctl -a -j -d sat /dev/disk4", R"({"ata_smart_attributes": {"table": []}})");
        const auto data = SmartDiagnosticsEngine::runSmartctlJSON(*tools, "/usr/sbin/smartctl", "disk4", c.interconnect);
        // The first answer never has SMART content, so data can come from the second run alone.
        // Its presence therefore has to match triesSat, and the run count confirms that the
        // command was not even started on the other buses.
        EXPECT_EQ(data.has_value(), c.triesSat);
        EXPECT_EQ(tools->runs.size(), c.triesSat ? 2u : 1u);
    }
}

ferrow::DiskVolumeInfo volume(std::string id, std::string wholeDisk) {
    ferrow::DiskVolumeInfo v;
    v.id = std::move(id);
    v.wholeDiskID = std::move(wholeDisk);
    return v;
}

// A container such as disk3 is a disk of its own in the listing, while its data lies on partitions
// of other disks. The map is keyed by those disks and holds the container's volumes.
TEST(SynthesizedVolumes, ContainerVolumesGoToTheDisksOfTheirStores) {
    using host::PlistArray;
    using host::PlistDictionary;
    const auto storeList = [](std::initializer_list<const char*> ids) {
        PlistArray stores;
        for (const char* id : ids) stores.push_back(PlistDictionary{{{"DeviceIdentifier", id}}});
        return stores;
    };
    // Hides the registry helper of the same name for the rest of this test.
    const auto entry = [](const char* id, PlistArray stores) {
        return PlistDictionary{{{"DeviceIdentifier", id}, {"APFSPhysicalStores", std::move(stores)}}};
    };
    // disk3 has stores on disk0s2 and disk0s3, so disk3s1 is filed under disk0 twice. disk13 gives
    // disk13s1 to disk12 by way of disk12s3, while "media1" and "disk" name no numbered disk and
    // are skipped. The plain disk0 entry has no stores and adds nothing.
    const std::string listing = host::formatXmlPropertyList(PlistDictionary{{{"AllDisksAndPartitions", PlistArray{
        PlistDictionary{{{"DeviceIdentifier", "disk0"}}},
        entry("disk3", storeList({"disk0s2", "disk0s3"})),
        entry("disk13", storeList({"disk12s3", "media1", "disk"})),
        entry("disk20", storeList({"disk19s2"})),  // not in the disk list
    }}}});
    auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
    tools->answer("diskutil list -plist", listing);
    const std::vector<ferrow::PhysicalDiskInfo> disks{
        disk("disk0", DiskBusProtocol::appleFabric, "APPLE SSD", 1000),
        disk("disk3", DiskBusProtocol::appleFabric, "APFS", 1000, false, false, {volume("disk3s1", "disk3")}),
        disk("disk13", DiskBusProtocol::usb, "APFS", 1000, false, false, {volume("disk13s1", "disk13")})};

    const auto map = SmartDiagnosticsEngine::mapSynthesizedVolumes(*tools, disks);
    // The two keys are disk0 and disk12. disk12 is a key although it is not in the disk list, but
    // disk19 is not, because its container disk20 is missing there and has no volumes to hand
    // over.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("disk0").size(), 2u);  // two stores on one disk: the repeat is the caller's to drop
    ASSERT_EQ(map.at("disk12").size(), 1u);
    EXPECT_EQ(map.at("disk12")[0].id, "disk13s1");

    // Unlike smartctl's, a failing exit status of diskutil voids the output, even though this is
    // the listing that worked above.
    tools->answer("diskutil list -plist", listing, 1);
    EXPECT_TRUE(SmartDiagnosticsEngine::mapSynthesizedVolumes(*tools, disks).empty());
    tools->answer("diskutil list -plist", "garbage");
    EXPECT_TRUE(SmartDiagnosticsEngine::mapSynthesizedVolumes(*tools, disks).empty());
}

}  // namespace
