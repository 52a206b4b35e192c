/*
 * Checks the decoding of the NVMe health log page and the way controllers in the device registry
 * are found, named and read. The first tests write numbers into a page at fixed offsets and decode
 * it directly. The later ones describe a registry in JSON and pair it with a fake client that
 * serves canned pages by backing device name. From these the reader makes a list of records,
 * leaving out controllers that gave no page. Two tests also ask the reader who holds the
 * S.M.A.R.T. channel, which it answers from the registry.
 */
#include <gtest/gtest.h>

#include <map>

#include "DrevonCore/Engine/NativeNVMeExtendedReader.hpp"
#include "Support/BundleProgram.hpp"

namespace {

using drevon::NativeNVMeExtendedReader;
using Bytes = std::vector<std::uint8_t>;

// Writes the low bytes of a value lowest first, as the log page stores its numbers: 310 is 0x0136,
// so a width of 2 gives 36 01. The width may be at most 8, since a shift by 64 or more is
// undefined, and the field must lie inside the page because the index is not checked.
void put(Bytes& page, std::size_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) page[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The identity arguments are fixed, so differences between results come from the page alone.
std::optional<drevon::NVMeExtendedTelemetry> decode(const Bytes& page) {
    return NativeNVMeExtendedReader::parseFullNVMeLogPage02(page, "disk0", "disk0", "APPLE SSD", "S1", "F1");
}

TEST(NativeNVMeExtendedReaderTests, DecodesEveryFieldOfTheLogPage) {
    Bytes page(512, 0);
    page[0] = 0x05;
    put(page, 1, 310, 2);
    // Both percentages are set to 255 on purpose: the spare is limited to 100, while the used
    // share may pass 100 and is reported as it is.
    page[3] = 255, page[4] = 10, page[5] = 255;
    // One data unit stands for 512000 bytes, so the 1 here and the 2 at offset 48 become 512000
    // and 1024000.
    put(page, 32, 1, 8);
    put(page, 40, 7, 8);  // above 64 bits: ignored
    put(page, 48, 2, 8);
    // Eight counters lie 16 bytes apart from offset 64 to 176. Each gets its own value, 1000 to
    // 1007, so two swapped fields would be noticed.
    for (std::size_t field = 0; field < 8; ++field) put(page, 64 + 16 * field, 1000 + field, 8);
    put(page, 192, 11, 4), put(page, 196, 12, 4), put(page, 216, 13, 4), put(page, 220, 14, 4);
    // Only readings above 200 and below 500 kelvin count. 201, 499 and 310 minus 273 give -72, 226
    // and 37; the zeros, 200 and 500 are dropped without leaving a gap in the list.
    const std::uint16_t sensors[8] = {0, 200, 201, 499, 500, 310, 0, 0};
    for (std::size_t i = 0; i < 8; ++i) put(page, 200 + 2 * i, sensors[i], 2);

    const auto record = decode(page);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->criticalWarning.rawMask, 0x05);
    EXPECT_EQ(record->compositeTempCelsius, 37);
    EXPECT_EQ(record->sensorTempsCelsius, (std::vector<std::int64_t>{-72, 226, 37}));
    EXPECT_EQ(record->availableSparePercent, 100);
    EXPECT_EQ(record->availableSpareThreshold, 10);
    EXPECT_EQ(record->percentageUsed, 255);
    EXPECT_EQ(record->totalBytesRead, 512000.0);
    EXPECT_EQ(record->totalBytesWritten, 1024000.0);
    EXPECT_EQ(record->hostReadCommands, 1000u);
    EXPECT_EQ(record->hostWriteCommands, 1001u);
    EXPECT_EQ(record->controllerBusyMinutes, 1002u);
    EXPECT_EQ(record->powerCycles, 1003u);
    EXPECT_EQ(record->powerOnHours, 1004u);
    EXPECT_EQ(record->unsafeShutdowns, 1005u);
    EXPECT_EQ(record->mediaErrors, 1006u);
    EXPECT_EQ(record->errorLogEntries, 1007u);
    EXPECT_EQ(record->warningTempMinutes, 11u);
    EXPECT_EQ(record->criticalTempMinutes, 12u);
    EXPECT_EQ(record->thermalMgmtTemp1Count, 13u);
    EXPECT_EQ(record->thermalMgmtTemp2Count, 14u);
    EXPECT_EQ(record->id, "disk0");
    EXPECT_EQ(record->modelName, "APPLE SSD");
}

// An implausible composite reading becomes 0 and not -273 or -73, whereas an implausible sensor is
// left out of its list altogether.
TEST(NativeNVMeExtendedReaderTests, CompositeTemperatureOfTwoHundredKelvinOrLessIsNotReported) {
    for (const auto& [kelvin, celsius] : std::map<std::uint16_t, std::int64_t>{{0, 0}, {200, 0}, {201, -72}, {310, 37}}) {
        Bytes page(224, 0);
        put(page, 1, kelvin, 2);
        EXPECT_EQ(decode(page)->compositeTempCelsius, celsius) << kelvin;
    }
    EXPECT_TRUE(decode(Bytes(224, 0))->sensorTempsCelsius.empty());
}

TEST(NativeNVMeExtendedReaderTests, PageShorterThanTheDecodedFieldsGivesNoRecord) {
    // The last decoded field is four bytes at offset 220, so 224 bytes are just enough and 223 are
    // not.
    EXPECT_EQ(decode(Bytes(223, 0)), std::nullopt);
    EXPECT_TRUE(decode(Bytes(224, 0)));
}

// ---- Reading the controllers ----

class FakeDevice final : public host::NvmeSmartDevice {
public:
    explicit FakeDevice(std::optional<host::SmartPage> log) : log_(log) {}
    // Without a canned page the read fails and the caller's buffer is left untouched.
    bool readSmartLog(host::SmartPage& page) override { return log_ ? (page = *log_, true) : false; }
    // Identify fails for each fake controller, so the model, serial number and firmware in these
    // tests cannot come from an Identify page.
    bool identifyController(host::NvmeIdentifyPage&) override { return false; }

private:
    std::optional<host::SmartPage> log_;
};

// Devices without an entry cannot be opened; an entry without a page fails its read.
class FakeClient final : public host::NvmeSmartClient {
public:
    explicit FakeClient(std::map<std::string, std::optional<host::SmartPage>> logs) : logs_(std::move(logs)) {}
    // Finds the canned log by backing device name. Null means the controller could not be opened,
    // which differs from a device that opens and then fails its read.
    std::unique_ptr<host::NvmeSmartDevice> open(const host::IORegistryEntry& service) override {
        const auto it = logs_.find(service.backingDevice);
        return it == logs_.end() ? nullptr : std::make_unique<FakeDevice>(it->second);
    }

private:
    std::map<std::string, std::optional<host::SmartPage>> logs_;
};

// Sets only the composite temperature, low byte first: 300 is 0x012C, so bytes 1 and 2 become 2C
// 01. The rest stays zero, and such a page still decodes to a record.
host::SmartPage logAt(std::uint16_t kelvin) {
    host::SmartPage page{};
    page[1] = static_cast<std::uint8_t>(kelvin), page[2] = static_cast<std::uint8_t>(kelvin >> 8);
    return page;
}

// The factories own copies of the JSON and the logs, because the reader calls them after this
// function has returned.
NativeNVMeExtendedReader readerOn(const std::string& registryJson,
                                  const std::map<std::string, std::optional<host::SmartPage>>& logs) {
    return NativeNVMeExtendedReader([registryJson] { return host::decodeIORegistryJson(registryJson); },
                                    [logs] { return std::make_unique<FakeClient>(logs); });
}

// The first controller fails its read, the second has a whole disk below it, the third cannot be
// opened and the fourth has no disk. The fourth is therefore named for index 3, not for its place
// among the two records returned.
TEST(NativeNVMeExtendedReaderTests, ControllersAreNamedByTheirDiskOrTheirPositionAmongAll) {
    // Positions count every matched controller, also those that gave no reading.
    const auto reader = readerOn(R"json({"class": "IORegistryEntry", "name": "Root", "children": [
      {"class": "IONVMeBlockStorageDevice", "name": "a", "device": "nvme0", "properties": {"NVMe SMART Capable": true}},
      {"class": "IONVMeBlockStorageDevice", "name": "b", "device": "nvme1", "properties": {"NVMe SMART Capable": true},
       "children": [{"class": "IOBlockStorageDriver", "name": "d", "children": [
         {"class": "IOMedia", "name": "m", "properties": {"BSD Name": "disk5", "Whole": true}}]}]},
      {"class": "IONVMeBlockStorageDevice", "name": "c", "device": "nvme2", "properties": {"NVMe SMART Capable": true}},
      {"class": "IONVMeBlockStorageDevice", "name": "d", "device": "nvme3", "properties": {"NVMe SMART Capable": true}}]})json",
                                 {{"nvme0", std::nullopt}, {"nvme1", logAt(300)}, {"nvme3", logAt(310)}});
    const auto records = reader.readAllNVMeTelemetry();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, "disk5");
    EXPECT_EQ(records[0].bsdName, "disk5");
    // 300 kelvin minus 273 is 27.
    EXPECT_EQ(records[0].compositeTempCelsius, 27);
    EXPECT_EQ(records[1].id, "nvme3");
    EXPECT_EQ(records[1].bsdName, std::nullopt);
    // This controller carries no model in its properties, so the default name is used.
    EXPECT_EQ(records[1].modelName, "Apple NVMe SSD");
}

// Each identity field falls back separately. The nested product name wins over the top-level
// model, but the nested serial number is a number and so gives way to the top-level text. When the
// nested entry is not a dictionary, the top-level keys serve alone. Surrounding blanks and line
// ends are trimmed.
TEST(NativeNVMeExtendedReaderTests, IdentityPrefersDeviceCharacteristicsOverTopLevelKeys) {
    const auto reader = readerOn(R"json({"class": "IORegistryEntry", "name": "Root", "children": [
      {"class": "IONVMeBlockStorageDevice", "name": "a", "device": "n0", "properties": {"NVMe SMART Capable": true,
       "Model Number": "  TOP MODEL\n", "Serial Number": "TOPSERIAL", "Firmware Revision": "TOPFW",
       "Device Characteristics": {"Product Name": " APPLE SSD AP0512R ", "Serial Number": 42}}},
      {"class": "IONVMeBlockStorageDevice", "name": "b", "device": "n1", "properties": {"NVMe SMART Capable": true,
       "Model Number": "  TOP MODEL\n", "Device Characteristics": "not a dictionary"}}]})json",
                                 {{"n0", logAt(0)}, {"n1", logAt(0)}});
    const auto records = reader.readAllNVMeTelemetry();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].modelName, "APPLE SSD AP0512R");
    EXPECT_EQ(records[0].serialNumber, "TOPSERIAL");  // the nested one is not text
    EXPECT_EQ(records[0].firmwareRevision, "TOPFW");
    EXPECT_EQ(records[1].modelName, "TOP MODEL");
    EXPECT_EQ(records[1].serialNumber, "");
}

// The entry has no properties, so only its class can select it.
TEST(NativeNVMeExtendedReaderTests, ControllersAreFoundByClassWhenNoneIsMarkedCapable) {
    const auto reader = readerOn(R"json({"class": "IORegistryEntry", "name": "Root", "children": [
      {"class": "IONVMeBlockStorageDevice", "name": "a", "device": "n0"}]})json",
                                 {{"n0", logAt(320)}});
    const auto records = reader.readAllNVMeTelemetry();
    ASSERT_EQ(records.size(), 1u);
    // The backing device is called n0, which shows that the id is built from the position and not
    // taken from that name.
    EXPECT_EQ(records[0].id, "nvme0");
}

// Runs the reader on a recorded registry and recorded pages in place of the fakes.
TEST(NativeNVMeExtendedReaderTests, RecordedMacReadsItsInternalDisk) {
    const auto machine = testsupport::machineFolder("macbook-pro-nvme");
    const NativeNVMeExtendedReader reader([machine] { return host::loadFixtureIORegistry(machine); },
                                          [machine] { return host::makeFixtureNvmeSmartClient(machine); });
    const auto records = reader.readAllNVMeTelemetry();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, "disk0");
    EXPECT_EQ(records[0].compositeTempCelsius, 38);
    EXPECT_EQ(records[0].powerOnHours, 2914u);
    EXPECT_FALSE(records[0].modelName.empty());
    EXPECT_EQ(reader.currentNVMeSmartClientHolder(), std::nullopt);
}

// Two user clients are present and the first in registry order is reported, with its creator text
// unchanged. The log map is empty because the answer needs no controller to be opened.
TEST(NativeNVMeExtendedReaderTests, HolderOfTheChannelIsTheFirstUserClientsCreator) {
    const auto reader = readerOn(R"json({"class": "IORegistryEntry", "name": "Root", "children": [
      {"class": "AppleNVMeSMARTUserClient", "name": "a", "properties": {"IOUserClientCreator": "pid 812, smartd"}},
      {"class": "AppleNVMeSMARTUserClient", "name": "b", "properties": {"IOUserClientCreator": "pid 9, other"}}]})json",
                                 {});
    EXPECT_EQ(reader.currentNVMeSmartClientHolder(), "pid 812, smartd");
}

}  // namespace
