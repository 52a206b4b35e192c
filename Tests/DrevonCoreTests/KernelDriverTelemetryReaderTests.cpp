/*
 * Checks how I/O registry properties become per-disk driver counters and USB bridge records. The
 * first tests call the static parsers on small dictionaries and tables; the later ones run the
 * whole reader on trees written as JSON and on one recorded machine. In a full pass the disk name
 * comes from the whole media below a block storage driver, while the bridge facts come from the
 * entries above it. The two results are independent, so a disk can have counters without a bridge
 * or a bridge without counters.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <utility>

#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "Support/BundleProgram.hpp"

namespace {

using drevon::KernelDriverTelemetry;
using drevon::KernelDriverTelemetryReader;
using drevon::USBLinkSpeedTier;
using host::PropDictionary;
using host::PropValue;

// The tree is handed over as a function, so the text is copied into the lambda and outlives the
// caller's string. It is decoded when the reader asks for the registry.
KernelDriverTelemetryReader readerOn(const std::string& registryJson) {
    return KernelDriverTelemetryReader([registryJson] { return host::decodeIORegistryJson(registryJson); });
}

// A counter that cannot be read must not stop the rest, so bad values become 0 one by one. A
// boolean is no number either: true gives 0 retries, not 1. Only a number too large for the field
// behaves differently and ends at the largest 64-bit value.
TEST(KernelDriverTelemetryReaderTests, StatisticsCountersReadNumbersAndCountAnythingElseAsZero) {
    const PropDictionary stats{
        {"Operations (Read)", 21418372},
        {"Operations (Write)", PropValue::fromUnsigned(18347730)},
        {"Bytes (Read)", 612844376064.9},         // a real number: its integer part
        {"Bytes (Write)", "803121725440"},        // text: not a number
        {"Errors (Read)", -4},                    // negative: none
        {"Errors (Write)", 1e30},                 // beyond 64 bits: saturates
        {"Retries (Read)", true},
        {"Total Time (Read)", 4211873140000},
        {"Total Time (Write)", 9316522981000},
        // "Retries (Write)" missing
    };
    // The expected record leaves errorCountersReported at its default: the error keys are present,
    // even though some of their values are unusable.
    EXPECT_EQ(KernelDriverTelemetryReader::parseDriverStatistics("disk0", stats),
              (KernelDriverTelemetry{.bsdName = "disk0",
                                     .readOperations = 21418372,
                                     .writeOperations = 18347730,
                                     .sessionBytesRead = 612844376064,
                                     .sessionBytesWritten = 0,
                                     .readErrors = 0,
                                     .writeErrors = UINT64_MAX,
                                     .readRetries = 0,
                                     .writeRetries = 0,
                                     .totalReadTimeNs = 4211873140000,
                                     .totalWriteTimeNs = 9316522981000}));
}

// Statistics without any error or retry key (virtio and NVMe disks on Linux) mark the counters as not reported;
// one such key, whatever its value, marks them reported.
TEST(KernelDriverTelemetryReaderTests, DriverWithoutErrorCountersIsMarkedNotReported) {
    // A total of 0 errors looks the same for a healthy disk and for a driver that counts none, so
    // the flag is what tells them apart.
    PropDictionary stats{{"Operations (Read)", 120}, {"Bytes (Read)", 491520}, {"Total Time (Read)", 9000000}};
    const auto unreported = KernelDriverTelemetryReader::parseDriverStatistics("disk3", stats);
    EXPECT_FALSE(unreported.errorCountersReported);
    EXPECT_EQ(unreported.totalErrors(), 0u);
    for (const char* key : {"Errors (Read)", "Errors (Write)", "Retries (Read)", "Retries (Write)"}) {
        auto with = stats;
        // The value is text, so the counter still reads 0; the mere presence of the key sets the
        // flag.
        with[key] = "unreadable";
        EXPECT_TRUE(KernelDriverTelemetryReader::parseDriverStatistics("disk3", with).errorCountersReported) << key;
    }
}

// The two properties number the same speeds one apart: 5 Gbps is 3 as device speed and 4 as USB
// speed. In the pair {3, 1} the device speed wins, or the result would be low speed. A negative
// device speed counts as absent, so {-1, 4} falls back to the second value. Numbers above the
// known range map to the fastest tier, while a USB speed of 0 or less is unknown.
TEST(KernelDriverTelemetryReaderTests, LinkSpeedPrefersDeviceSpeedWhichCountsFromZero) {
    struct Case {
        std::optional<std::int64_t> deviceSpeed, usbSpeed;
        USBLinkSpeedTier tier;
    };
    const Case cases[] = {
        {0, std::nullopt, USBLinkSpeedTier::lowSpeed},       {2, std::nullopt, USBLinkSpeedTier::highSpeedUSB2},
        {3, 1, USBLinkSpeedTier::superSpeed5G},              {5, std::nullopt, USBLinkSpeedTier::superSpeed20G},
        {9, std::nullopt, USBLinkSpeedTier::usb4OrTB},       {-1, 4, USBLinkSpeedTier::superSpeed5G},
        {std::nullopt, 1, USBLinkSpeedTier::lowSpeed},       {std::nullopt, 6, USBLinkSpeedTier::superSpeed20G},
        {std::nullopt, 7, USBLinkSpeedTier::usb4OrTB},       {std::nullopt, 0, USBLinkSpeedTier::unknown},
        {std::nullopt, -3, USBLinkSpeedTier::unknown},       {std::nullopt, std::nullopt, USBLinkSpeedTier::unknown},
    };
    for (const auto& c : cases) {
        // The value -99 in the failure message marks a property that is absent in the case.
        EXPECT_EQ(KernelDriverTelemetryReader::mapUSBSpeed(c.deviceSpeed, c.usbSpeed), c.tier)
            << c.deviceSpeed.value_or(-99) << " " << c.usbSpeed.value_or(-99);
    }
}

// The lookup goes from the specific to the general. A known product gives its chip, another
// product of a known vendor gives that vendor's general label, and an unknown vendor gives its
// trimmed name plus "USB Bridge". With no name left, the generic label remains. For known vendors
// the ids decide, so an empty vendor name does no harm.
TEST(KernelDriverTelemetryReaderTests, BridgeChipsetFromVendorAndProduct) {
    struct Case {
        std::uint16_t vendor, product;
        const char* vendorName;
        const char* chipset;
    };
    const Case cases[] = {
        {0x152D, 0x0583, "JMicron", "JMicron JMS583 NVMe Bridge"},
        {0x152D, 0x0578, "", "JMicron JMS567/578 SATA Bridge"},
        {0x152D, 0x1561, "", "JMicron USB Storage Bridge"},
        {0x174C, 0x55AA, "asmedia", "ASMedia ASM1153E SATA Bridge"},
        {0x174C, 0x2364, "", "ASMedia ASM2362/2364 NVMe Bridge"},
        {0x174C, 0x1351, "", "ASMedia USB-SATA/NVMe Bridge"},
        {0x0BDA, 0x9201, "", "Realtek RTL9210B NVMe/SATA Bridge"},
        {0x0BDA, 0x0151, "", "Realtek USB Storage Bridge"},
        {0x04E8, 0x61F5, "Samsung", "Samsung Portable SSD Bridge"},
        {0x30DE, 0x6544, "", "KIOXIA USB-NVMe Controller"},
        {0x1234, 0x0001, "  Acme\n", "Acme USB Bridge"},
        {0x1234, 0x0001, "", "Generic USB Storage Bridge"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KernelDriverTelemetryReader::identifyUSBBridgeChipset(c.vendor, c.product, c.vendorName), c.chipset)
            << fmt::format("{:04X}:{:04X}", c.vendor, c.product);
    }
}

TEST(KernelDriverTelemetryReaderTests, PortFactsComeFromTheStatisticsDictionary) {
    using Facts = KernelDriverTelemetryReader::USBPortFacts;
    // The current limit sits on the port itself, the counters one level down. Each wrong type is
    // judged alone: the real number 3.0 counts as 3, while the text "4" gives 0 and leaves its
    // neighbours intact.
    const PropDictionary port{
        {"kUSBWakePortCurrentLimit", 900},
        {"port-statistics", PropDictionary{{"kPortStatOverCurrentCount", 1},
                                           {"kPortStatEnumerationFailureCount", 2},
                                           {"kPortStatAddressFailureCount", 3.0},
                                           {"kPortStatEOF2ViolationCount", "4"},
                                           {"kPortStatConnectCount", 5}}}};
    EXPECT_EQ(KernelDriverTelemetryReader::parseUSBPortProperties(port), (Facts{900, 1, 2, 3, 0, 5}));
    EXPECT_EQ(KernelDriverTelemetryReader::parseUSBPortProperties({{"kUSBWakePortCurrentLimit", 500}}),
              (Facts{500, 0, 0, 0, 0, 0}));
    // A limit given as text and statistics given as an array are both ignored, which leaves the
    // default facts.
    EXPECT_EQ(KernelDriverTelemetryReader::parseUSBPortProperties(
                  {{"kUSBWakePortCurrentLimit", "900"}, {"port-statistics", PropValue::Array{1, 2}}}),
              Facts{});
}

TEST(KernelDriverTelemetryReaderTests, RecordedMacHasDriverCountersForEveryDiskAndABridgeForTheUSBOne) {
    const auto machine = testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd");
    const KernelDriverTelemetryReader reader([machine] { return host::loadFixtureIORegistry(machine); });
    const auto telemetry = reader.readAllDriverAndBridgeTelemetry();

    ASSERT_EQ(telemetry.drivers.size(), 3u);  // disk2 is a container inside disk0, not a driver's disk
    const auto& hdd = telemetry.drivers.at("disk1");
    EXPECT_EQ(hdd.bsdName, "disk1");
    EXPECT_EQ(hdd.readOperations, 2841923u);
    EXPECT_EQ(hdd.readErrors, 37u);
    // Reads and writes are added here, so the 116 covers both retry counters of the failing disk.
    EXPECT_EQ(hdd.totalRetries(), 116u);
    EXPECT_EQ(hdd.totalWriteTimeNs, 11288310945000u);
    EXPECT_TRUE(telemetry.drivers.contains("disk0"));
    EXPECT_TRUE(telemetry.drivers.contains("disk3"));

    ASSERT_EQ(telemetry.usbBridges.size(), 1u);
    const auto& bridge = telemetry.usbBridges.at("disk3");
    // These two ids select the ASM1153E label in the chipset table; the vendor name recorded here
    // is only "asmedia".
    EXPECT_EQ(bridge.vendorID, 0x174C);
    EXPECT_EQ(bridge.productID, 0x55AA);
    EXPECT_EQ(bridge.vendorName, "asmedia");
    EXPECT_EQ(bridge.productName, "ASM1153E");
    EXPECT_EQ(bridge.serialNumber, "123456789012");
    EXPECT_EQ(bridge.bridgeChipsetGuess, "ASMedia ASM1153E SATA Bridge");
    EXPECT_EQ(bridge.linkSpeed, USBLinkSpeedTier::superSpeed5G);
    EXPECT_TRUE(bridge.isUASP);
    EXPECT_EQ(bridge.portCurrentLimitMA, 900);
    EXPECT_EQ(bridge.portAddressFailures, 1);
    EXPECT_EQ(bridge.portConnectCount, 4);
}

// A driver whose disk hangs `depth` entries below a USB device (the device is the driver's depth-th parent),
// with the mass-storage driver of the given class two entries up.
std::string usbDiskAtDepth(int depth, const std::string& bsdName, const std::string& driverProperties = "",
                           const std::string& massStorageClass = "IOUSBMassStorageDriver") {
    // The tree grows from the inside out: first the driver with its whole disk, then one wrapper
    // at a time around it. Doubled braces are literal braces to fmt.
    std::string tree = fmt::format(
        R"({{"class": "IOBlockStorageDriver", "name": "d", "properties": {{{}}}, "children": [
              {{"class": "IOMedia", "name": "m", "properties": {{"BSD Name": "{}", "Whole": true}}}}]}})",
        driverProperties, bsdName);
    // The loop adds depth - 1 parents and the USB device becomes the last one. For depth 14 that
    // is 13 wrappers with the device as the 14th parent. The mass-storage class is placed at level
    // 2, so it appears only from depth 3 on.
    for (int level = 1; level < depth; ++level) {
        const auto className = level == 2 ? massStorageClass : "IOService";
        tree = fmt::format(R"({{"class": "{}", "name": "l{}", "children": [{}]}})", className, level, tree);
    }
    // The device has a numeric vendor name and a padded text one, no product id and no device
    // speed. The port above it has no properties. Vendor 4660 is 0x1234, which matches no known
    // vendor, so the chipset label has to come from the name.
    return fmt::format(R"({{"class": "AppleUSB20XHCIPort", "name": "HS01", "children": [
        {{"class": "AppleUSBDevice", "name": "dev", "properties": {{"idVendor": 4660, "USB Vendor Name": 7,
          "kUSBVendorString": " Acme ", "USBSpeed": 3}}, "children": [{}]}}]}})",
                       tree);
}

TEST(KernelDriverTelemetryReaderTests, USBDeviceCountsOnlyWithinFourteenParents) {
    // Both disks hang in one tree and differ in a single level, so disk4 at 14 parents and disk5
    // at 15 pin the limit from both sides.
    const auto reader = readerOn(R"({"class": "IORegistryEntry", "name": "Root", "children": [)" +
                                 usbDiskAtDepth(14, "disk4") + "," + usbDiskAtDepth(15, "disk5") + "]}");
    const auto telemetry = reader.readAllDriverAndBridgeTelemetry();
    EXPECT_EQ(telemetry.drivers.size(), 0u);  // neither driver has statistics
    ASSERT_EQ(telemetry.usbBridges.size(), 1u);
    const auto& bridge = telemetry.usbBridges.at("disk4");
    EXPECT_EQ(bridge.vendorName, "Acme");  // the first key is not text
    EXPECT_EQ(bridge.bridgeChipsetGuess, "Acme USB Bridge");
    // Only USBSpeed is given, and by its own numbering 3 is high speed; read as a device speed it
    // would be 5 Gbps.
    EXPECT_EQ(bridge.linkSpeed, USBLinkSpeedTier::highSpeedUSB2);
    EXPECT_FALSE(bridge.isUASP);  // a bulk-only driver
    // The port was given no properties, so the limit is unknown rather than 0, while the error
    // counters simply add up to 0.
    EXPECT_EQ(bridge.portCurrentLimitMA, std::nullopt);
    EXPECT_EQ(bridge.totalPortBusErrors(), 0);
}

TEST(KernelDriverTelemetryReaderTests, AnyClassNamingUASOnTheWayUpMeansTheUASTransport) {
    // The match is on the capital letters UAS anywhere in the class name: "VendorUASPDriver"
    // contains them, "VendorUaspDriver" does not.
    const std::pair<std::string, bool> cases[] = {{"IOUSBMassStorageUASDriver", true},
                                                  {"IOUSBAttachedSCSIUASBridge", true},
                                                  {"VendorUASPDriver", true},
                                                  {"IOUSBMassStorageDriver", false},
                                                  {"VendorUaspDriver", false}};
    for (const auto& [className, uas] : cases) {
        // Depth 4 puts the class under test at the driver's second parent, between the disk and
        // the USB device, where the walk upwards has to pass it.
        const auto reader = readerOn(R"({"class": "IORegistryEntry", "name": "Root", "children": [)" +
                                     usbDiskAtDepth(4, "disk4", "", className) + "]}");
        const auto bridges = reader.readAllDriverAndBridgeTelemetry().usbBridges;
        ASSERT_EQ(bridges.size(), 1u) << className;
        EXPECT_EQ(bridges.at("disk4").isUASP, uas) << className;
    }
}

TEST(KernelDriverTelemetryReaderTests, DriversWithoutAWholeDiskGiveNothingAndTheLaterDriverOfADiskWins) {
    // The json delimiter is needed because keys such as "Operations (Read)" contain a closing
    // bracket followed by a quote, which would end a plain raw string. Of the four drivers, one
    // has only a slice below it, two share disk6, and one has an array where the statistics
    // dictionary belongs.
    const auto reader = readerOn(R"json({"class": "IORegistryEntry", "name": "Root", "children": [
      {"class": "IOBlockStorageDriver", "name": "slices only", "properties": {"Statistics": {"Operations (Read)": 1}},
       "children": [{"class": "IOMedia", "name": "p", "properties": {"BSD Name": "disk4s2", "Whole": false}}]},
      {"class": "IOBlockStorageDriver", "name": "first", "properties": {"Statistics": {"Operations (Read)": 2}},
       "children": [{"class": "IOMedia", "name": "m", "properties": {"BSD Name": "disk6", "Whole": true}}]},
      {"class": "IOBlockStorageDriver", "name": "second", "properties": {"Statistics": {"Operations (Read)": 3}},
       "children": [{"class": "IOMedia", "name": "m", "properties": {"BSD Name": "disk6", "Whole": true}}]},
      {"class": "IOBlockStorageDriver", "name": "odd statistics", "properties": {"Statistics": [1, 2]},
       "children": [{"class": "IOMedia", "name": "m", "properties": {"BSD Name": "disk7", "Whole": true}}]}]})json");
    const auto telemetry = reader.readAllDriverAndBridgeTelemetry();
    ASSERT_EQ(telemetry.drivers.size(), 1u);
    // The second driver's 3 replaces the first one's 2; the values are neither added nor kept from
    // the first.
    EXPECT_EQ(telemetry.drivers.at("disk6").readOperations, 3u);
    // There is no USB device above these drivers, so counters alone do not create a bridge record.
    EXPECT_TRUE(telemetry.usbBridges.empty());
}

}  // namespace
