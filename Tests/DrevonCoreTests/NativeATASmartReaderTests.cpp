/*
 * Checks how ATA S.M.A.R.T. pages become a drive report, and from which disks the reader collects
 * those pages. The first tests build pages by hand and pass them straight to the static parser,
 * with no device or registry involved. Later ones give a reader two factories, one for a JSON
 * device registry and one for a fake client, and inspect the raw snapshots it returns, keyed by
 * disk name. The last test joins both steps on a recorded machine. The fakes find a drive by its
 * backing device name, so the names in the JSON and in the map must agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "DrevonCore/Engine/NativeATASmartReader.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "Support/BundleProgram.hpp"

namespace {

using drevon::NativeATASmartReader;
using drevon::SmartMonitorSettings;
using Bytes = std::vector<std::uint8_t>;

// One table entry as a test states it. The raw bytes stand in page order, lowest first, so {0x10,
// 0x27, 0, ...} means 0x2710, which is 10000.
struct Attribute {
    std::uint8_t id;
    std::uint8_t flags;
    std::uint8_t value;
    std::uint8_t worst;
    std::array<std::uint8_t, 6> raw;
};

// Writes 12-byte entries after a 2-byte header: id at byte 0 of an entry, flags at 1, value at 3,
// worst at 4 and the raw bytes at 5 to 10. Bytes 2 and 11 stay zero. The second attribute thus
// starts at 2 + 12 = 14 and its raw bytes at 19.
Bytes dataPage(const std::vector<Attribute>& attributes, std::size_t size = 512) {
    // 362 is 2 + 30 * 12, the header and thirty entries. The buffer starts at least that large
    // even when a shorter page is wanted, so that the entries are written inside it and cut only
    // afterwards.
    Bytes page(std::max<std::size_t>(size, 362), 0);
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        auto* entry = page.data() + 2 + 12 * i;
        const auto& a = attributes[i];
        entry[0] = a.id, entry[1] = a.flags, entry[3] = a.value, entry[4] = a.worst;
        std::copy(a.raw.begin(), a.raw.end(), entry + 5);
    }
    // Cutting last keeps the leading entries whole: a 361-byte page made from three attributes
    // differs from an accepted one in its length, not in the entries it carries.
    page.resize(size);
    return page;
}

// Uses the same 12-byte stride as dataPage, with the id in the first byte of an entry and its
// threshold in the second. Pairs are written in the order given and duplicates are kept, which the
// test of repeated thresholds depends on.
Bytes thresholdPage(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& thresholds, std::size_t size = 512) {
    Bytes page(std::max<std::size_t>(size, 362), 0);
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        page[2 + 12 * i] = thresholds[i].first;
        page[3 + 12 * i] = thresholds[i].second;
    }
    page.resize(size);
    return page;
}

// A healthy hard disk: reallocated sectors, power-on hours, temperature.
const std::vector<Attribute> kHealthy = {
    {5, 0x33, 100, 100, {0, 0, 0, 0, 0, 0}},
    {9, 0x32, 95, 95, {0x10, 0x27, 0, 0, 0, 0}},
    {194, 0x22, 64, 50, {0x24, 0, 0x12, 0, 0x30, 0}},
};

// Starts from the shared sample and replaces what matters here: a SATA bus, the name disk1, and no
// volumes.
ferrow::PhysicalDiskInfo sataDisk() {
    auto disk = samples::internalDisk();
    disk.id = "disk1";
    disk.busProtocol = ferrow::DiskBusProtocol::sata;
    disk.volumes.clear();
    return disk;
}

// Runs the parser with a fixed disk and default settings, so the results of two calls can differ
// only through the pages and the exceeded flag.
std::optional<drevon::DriveDiagnosticReport> parse(const Bytes& data, const Bytes& thresholds,
                                                   bool thresholdExceeded = false) {
    return NativeATASmartReader::parseATASmartBinary(data, thresholds, thresholdExceeded, sataDisk(),
                                                     SmartMonitorSettings{});
}

// Returns a reference into the report, so the report has to outlive it. A missing row throws,
// which fails the test with the attribute's number instead of dereferencing the end iterator.
const drevon::SmartAttributeItem& row(const drevon::DriveDiagnosticReport& report, std::int64_t id) {
    const auto found = std::find_if(report.attributes.begin(), report.attributes.end(),
                                    [&](const auto& item) { return item.attributeID == id; });
    if (found == report.attributes.end()) throw std::runtime_error("no row for attribute " + std::to_string(id));
    return *found;
}

TEST(NativeATASmartReaderTests, PagesWithoutAttributesOrTooShortGiveNoReport) {
    EXPECT_EQ(parse(Bytes(512, 0), thresholdPage({})), std::nullopt);
    // The three entries are intact here, so the missing 362nd byte alone must cause the rejection.
    EXPECT_EQ(parse(dataPage(kHealthy, 361), thresholdPage({})), std::nullopt);
    EXPECT_EQ(parse({}, {}), std::nullopt);
}

TEST(NativeATASmartReaderTests, AttributesBecomeScoredRowsOfTheNativeSource) {
    const auto report = parse(dataPage(kHealthy), thresholdPage({{5, 36}, {9, 0}, {194, 0}}));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->smartSource, drevon::SmartTelemetrySource::nativeIOKitATA);
    EXPECT_EQ(report->smartStatusRaw, "PASSED");
    EXPECT_EQ(report->serialNumber, "");
    EXPECT_EQ(report->firmwareRevision, "");
    EXPECT_EQ(report->trimSupported, std::nullopt);
    // Raw bytes 10 27 read lowest first give 0x2710, or 10000 hours.
    EXPECT_EQ(report->powerOnHours, 10000u);

    // Raw bytes 24 00 12 00 30 00: the low byte is the current temperature.
    const auto& temperature = row(*report, 194);
    EXPECT_EQ(temperature.rawValue, 0x003000120024u);
    // 0x24 is 36. The bytes 0x12 and 0x30 further up must not leak into the reading.
    EXPECT_EQ(report->temperatureCelsius, 36);
    EXPECT_EQ(temperature.normalizedValue, 64);
    EXPECT_EQ(temperature.worstValue, 50);

    EXPECT_EQ(row(*report, 5).threshold, 36);
    // The two flag values differ only in bit 0, so this pair of checks pins that bit as the one
    // that marks a pre-fail attribute.
    EXPECT_TRUE(row(*report, 5).isPreFail);    // flags 0x33
    EXPECT_FALSE(row(*report, 9).isPreFail);   // flags 0x32
    EXPECT_EQ(row(*report, 9).code, "ID 009");
}

// The high bytes are filled as well, so a wrong byte order or a value cut to 32 bits would show:
// 2A 00 14 00 3C 00 becomes 0x3C0014002A, while the temperature is still the low byte, 0x2A = 42.
TEST(NativeATASmartReaderTests, RawValueIsSixLittleEndianBytes) {
    const auto report =
        parse(dataPage({{194, 0x03, 100, 100, {0x2A, 0x00, 0x14, 0x00, 0x3C, 0x00}}}), thresholdPage({}));
    ASSERT_TRUE(report);
    EXPECT_EQ(row(*report, 194).rawValue, 0x3C0014002Au);
    EXPECT_EQ(report->temperatureCelsius, 42);
    EXPECT_TRUE(row(*report, 194).isPreFail);
}

// Vendors pack extra numbers beside the main one, and the row must show only what is meant. For
// attribute 9, A5 0A 00 00 is 0x0AA5 = 2725 and the two bytes above are dropped. For 194, 0x30 and
// 0x40 are 48 and 64; the reading 37 lies outside that range, so no Min/Max is shown. Attribute
// 188 keeps the whole number: 1 + 65536 + 4294967296 = 4295032833.
TEST(NativeATASmartReaderTests, RowsShowTheValueThatPackedRawBytesMean) {
    struct Case {
        std::uint8_t id;
        std::array<std::uint8_t, 6> raw;
        const char* shown;
    };
    const Case cases[] = {
        {9, {0xA5, 0x0A, 0x00, 0x00, 0xEA, 0x97}, "2725"},                 // hours in the low 32 bits
        {194, {0x20, 0x00, 0x15, 0x00, 0x2D, 0x00}, "32 (Min/Max 21/45)"},  // lowest and highest in the high words
        {190, {0x24, 0x00, 0x1C, 0x29, 0x00, 0x00}, "36 (Min/Max 28/41)"},  // both in the middle word
        {194, {0x26, 0x14, 0x30, 0x00, 0x00, 0x00}, "38 (Min/Max 20/48)"},  // both right after the reading
        {194, {0x25, 0x00, 0x00, 0x00, 0x00, 0x00}, "37"},
        {194, {0x25, 0x00, 0x30, 0x00, 0x40, 0x00}, "37"},  // a pair that does not bracket the reading
        {196, {0x3F, 0x08, 0x00, 0x00, 0x95, 0x30}, "2111"},  // events in the low 16 bits
        {188, {0x01, 0x00, 0x01, 0x00, 0x01, 0x00}, "4295032833"},  // one counter on a drive that packs none
        {240, {0x71, 0x09, 0x00, 0x00, 0x3C, 0x5A}, "2417"},  // hours in the low 32 bits
        {5, {0x00, 0x00, 0x07, 0x00, 0x00, 0x00}, "0"},
        {3, {0xA6, 0x01, 0xA4, 0x01, 0x00, 0x00}, "422"},  // spin-up time beside its average
        {1, {0x1D, 0x00, 0x16, 0x00, 0x00, 0x00}, "1441821"},  // a rate: the whole value
    };
    for (const auto& c : cases) {
        // Each case gets a page of its own with a single attribute, so no other row can influence
        // the text.
        const auto report = parse(dataPage({{c.id, 0x32, 100, 100, c.raw}}), thresholdPage({}));
        // The id is cast because a std::uint8_t would be streamed as a character, not as a number.
        ASSERT_TRUE(report) << int(c.id);
        EXPECT_EQ(row(*report, c.id).formattedValue, c.shown) << int(c.id);
    }
}

TEST(NativeATASmartReaderTests, ThresholdsComeFromAFullThresholdPageOnly) {
    // The later of two entries for one attribute wins.
    const auto duplicated = parse(dataPage(kHealthy), thresholdPage({{5, 36}, {5, 10}}));
    ASSERT_TRUE(duplicated);
    EXPECT_EQ(row(*duplicated, 5).threshold, 10);

    // Both entries lie well within the 361 bytes, yet neither may be used: a page that is too
    // short counts as no thresholds at all, while the attributes are still reported.
    const auto shortPage = parse(dataPage(kHealthy), thresholdPage({{5, 36}, {9, 20}}, 361));
    ASSERT_TRUE(shortPage);
    for (const auto& item : shortPage->attributes) {
        EXPECT_EQ(item.threshold, 0) << item.id;
    }
}

// The attributes are the healthy set, so the FAILED status, the fixed scores and the alert can
// only come from the exceeded flag.
TEST(NativeATASmartReaderTests, AnExceededThresholdFailsTheDriveWhateverTheAttributes) {
    const auto report = parse(dataPage(kHealthy), thresholdPage({{5, 36}}), true);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->smartStatusRaw, "FAILED");
    EXPECT_EQ(report->healthScore, 15);
    EXPECT_EQ(report->performanceScore, 65);
    EXPECT_TRUE(std::any_of(report->earlyFailureWarnings.begin(), report->earlyFailureWarnings.end(),
                            [](const auto& alert) { return alert.id == "ata-smart-failed"; }));
}

// The name falls back to one built from the id, so an attribute the reader has no name for still
// gets a row.
TEST(NativeATASmartReaderTests, UnknownAttributesAreShownByTheirNumber) {
    const auto report = parse(dataPage({{250, 0x00, 100, 100, {1, 0, 0, 0, 0, 0}}}), thresholdPage({}));
    ASSERT_TRUE(report);
    EXPECT_EQ(row(*report, 250).nameEN, "ATA Attr 250");
}

// ---- Reading the drives ----

struct FakeDrive {
    // True means a threshold was exceeded, and an empty value means that the status could not be
    // read. The two pages below use empty in the same way, for a failed read.
    std::optional<bool> status;
    std::optional<host::SmartPage> data;
    std::optional<host::SmartPage> thresholds;
};

class FakeDevice final : public host::AtaSmartDevice {
public:
    explicit FakeDevice(FakeDrive drive) : drive_(std::move(drive)) {}
    // Enabling succeeds for each fake drive, so the failures in these tests come from the status,
    // the page reads or the open call.
    bool enableOperations(bool) override { return true; }
    std::optional<bool> returnStatus() override { return drive_.status; }
    bool readData(host::SmartPage& page) override { return copy(drive_.data, page); }
    bool readThresholds(host::SmartPage& page) override { return copy(drive_.thresholds, page); }

private:
    static bool copy(const std::optional<host::SmartPage>& from, host::SmartPage& to) {
        // A failing read may leave anything behind; the reader must not use it.
        if (!from) return to.fill(0xEE), false;
        return to = *from, true;
    }
    FakeDrive drive_;
};

class FakeClient final : public host::AtaSmartClient {
public:
    explicit FakeClient(std::map<std::string, FakeDrive> drives) : drives_(std::move(drives)) {}
    // A drive absent from the map yields null, which stands for a service that offers no user
    // client. Each successful call hands out a new device with its own copy of the canned answers.
    std::unique_ptr<host::AtaSmartDevice> open(const host::IORegistryEntry& service) override {
        const auto it = drives_.find(service.backingDevice);
        return it == drives_.end() ? nullptr : std::make_unique<FakeDevice>(it->second);
    }

private:
    std::map<std::string, FakeDrive> drives_;
};

// The input must not be longer than a SmartPage, since std::copy does not check the target. A
// shorter input leaves zeros behind it.
host::SmartPage page(const Bytes& bytes) {
    host::SmartPage out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// Both factories capture by value because the returned reader outlives this function's arguments.
// The client factory builds a fresh client from its copy on each call.
NativeATASmartReader readerOn(const std::string& registryJson, std::map<std::string, FakeDrive> drives) {
    return NativeATASmartReader([registryJson] { return host::decodeIORegistryJson(registryJson); },
                                [drives] { return std::make_unique<FakeClient>(drives); });
}

// A S.M.A.R.T.-capable service for a backing device, with a whole disk below it (none when empty).
std::string service(const std::string& device, const std::string& bsdName) {
    const std::string media =
        bsdName.empty() ? "" : R"({"class": "IOMedia", "name": "m", "properties": {"Whole": true, "BSD Name": ")" + bsdName + R"("}})";
    return R"({"class": "IOAHCIBlockStorageDevice", "name": "s", "device": ")" + device +
           R"(", "properties": {"SMART Capable": true}, "children": [{"class": "IOBlockStorageDriver", "name": "d", "children": [)" +
           media + "]}]}";
}

std::string registryOf(const std::vector<std::string>& services) {
    std::string children;
    // The comma goes before each service except the first, which keeps the array valid JSON for
    // one service or several.
    for (const auto& s : services) children += (children.empty() ? "" : ",") + s;
    return R"({"class": "IORegistryEntry", "name": "Root", "children": [)" + children + "]}";
}

TEST(NativeATASmartReaderTests, ReadsEveryServiceThatReachesAWholeDiskAndAReadableDataPage) {
    const auto data = page(dataPage(kHealthy));
    const auto thresholds = page(thresholdPage({{5, 36}}));
    const auto reader = readerOn(registryOf({service("sda", "disk0"), service("sdb", "disk1"), service("sdc", ""),
                                             service("sdd", "disk3"), service("sde", "disk4"),
                                             service("sdf", "disk5")}),
                                 {{"sda", {true, data, thresholds}},
                                  {"sdb", {std::nullopt, data, std::nullopt}},  // status and thresholds unreadable
                                  {"sdc", {false, data, thresholds}},           // no whole disk below it
                                  {"sdd", {false, std::nullopt, thresholds}},   // data page unreadable
                                  {"sdf", {false, data, thresholds}}});         // sde: no user client
    const auto snapshots = reader.readAllATASmartSnapshots();
    // sda, sdb and sdf remain. The three skipped services stand between sdb and sdf, so disk5 in
    // the result also proves that a failure does not end the walk.
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots.at("disk0"), (NativeATASmartReader::RawATASmartSnapshot{"disk0", Bytes(data.begin(), data.end()),
                                                                                  Bytes(thresholds.begin(), thresholds.end()),
                                                                                  true}));
    EXPECT_FALSE(snapshots.at("disk1").thresholdExceeded);
    // The fake filled the buffer with 0xEE when this read failed. Zeros here show that the reader
    // drops that buffer and does not pass its content on.
    EXPECT_EQ(snapshots.at("disk1").thresholdBytes, Bytes(512, 0));
    EXPECT_TRUE(snapshots.contains("disk5"));
}

// The two readings differ in their status, true and then false, so the flag tells which one was
// kept.
TEST(NativeATASmartReaderTests, TwoServicesOfOneDiskKeepTheLaterReading) {
    const auto reader = readerOn(registryOf({service("first", "disk4"), service("second", "disk4")}),
                                 {{"first", {true, page(dataPage(kHealthy)), std::nullopt}},
                                  {"second", {false, page(dataPage(kHealthy)), std::nullopt}}});
    const auto snapshots = reader.readAllATASmartSnapshots();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_FALSE(snapshots.at("disk4").thresholdExceeded);
}

TEST(NativeATASmartReaderTests, RecordedFailingDiskIsReadAndScoredFromItsPages) {
    const auto machine = testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd");
    const NativeATASmartReader reader([machine] { return host::loadFixtureIORegistry(machine); },
                                      [machine] { return host::makeFixtureAtaSmartClient(machine); });
    const auto snapshots = reader.readAllATASmartSnapshots();
    ASSERT_EQ(snapshots.size(), 2u);  // the USB disk is not reached this way
    const auto& hdd = snapshots.at("disk1");
    // The bytes and the flag travel from the snapshot to the parser unchanged, as the two steps
    // are meant to be chained.
    const auto report = NativeATASmartReader::parseATASmartBinary(hdd.dataBytes, hdd.thresholdBytes,
                                                                  hdd.thresholdExceeded, sataDisk(), {});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->reallocatedSectorCount, 1112u);
    EXPECT_EQ(report->pendingSectorCount, 184u);
    // A missing score counts as 100, so it fails this check as well.
    EXPECT_LT(report->healthScore.value_or(100), 50);
}

}  // namespace
