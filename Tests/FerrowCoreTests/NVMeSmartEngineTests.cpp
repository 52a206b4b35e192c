/*
 * Checks how an NVMe health page is decoded into an NVMeSmartReport, how the report's score is
 * worked out, and how a registry is walked to give one report per readable drive. Pages are built
 * in memory with logPage and putLittleEndian. The walk gets its pages from FakeClient, which
 * decides by device path whether a read succeeds, so no drive is touched.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FerrowCore/Engine/NVMeSmartEngine.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"
#include "HostPlatform/Smart/NvmeSmartClient.hpp"

namespace {

using ferrow::NVMeSmartEngine;
using ferrow::NVMeSmartReport;

std::vector<std::uint8_t> logPage(std::size_t size = 512) { return std::vector<std::uint8_t>(size, 0); }

// Stores the low byte first: 310 is 0x0136, so at offset 1 with width 2 it becomes 0x36, 0x01. The
// caller must keep offset + width within the page, since the index is not checked.
void putLittleEndian(std::vector<std::uint8_t>& page, std::size_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) page[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The last field read starts at offset 160 and is 16 bytes wide, so it ends at 176. Content does
// not matter here: a page of zeros still parses.
TEST(NVMeSmartEngine, ParseNeedsTheFirst176Bytes) {
    EXPECT_FALSE(NVMeSmartEngine::parseNVMeSmartLog(logPage(175), "nvme0", "m"));
    EXPECT_TRUE(NVMeSmartEngine::parseNVMeSmartLog(logPage(176), "nvme0", "m"));
}

TEST(NVMeSmartEngine, ParseDecodesOffsetsCapsAndTemperature) {
    auto page = logPage();
    page[0] = 0x04;
    // This 120 and the 255 below exceed a percentage, and both must come back as 100.
    page[3] = 120;
    page[4] = 255;
    page[5] = 7;
    putLittleEndian(page, 32, 2, 8);
    // Byte 47 is the last of the 16-byte counter at offset 32, of which only the low eight bytes
    // are used.
    page[47] = 0xFF;  // upper half of the 128-bit counter is ignored
    putLittleEndian(page, 48, 1'000'000, 8);
    putLittleEndian(page, 112, 11, 8);
    putLittleEndian(page, 128, 22, 8);
    putLittleEndian(page, 144, 33, 8);
    putLittleEndian(page, 160, 44, 8);
    putLittleEndian(page, 1, 310, 2);
    const auto report = NVMeSmartEngine::parseNVMeSmartLog(page, "nvme3", "Model X");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->id, "nvme3");
    EXPECT_TRUE(report->isAvailable);
    EXPECT_EQ(report->modelName, "Model X");
    EXPECT_EQ(report->criticalWarning, 0x04);
    EXPECT_EQ(report->availableSparePercent, 100);
    EXPECT_EQ(report->availableSpareThreshold, 100);
    EXPECT_EQ(report->percentageUsed, 7);
    EXPECT_EQ(report->temperatureCelsius, 37);
    // Counters are in units of 512'000 bytes: 2 units make 1'024'000 bytes, and 1'000'000 units
    // make 512e9.
    EXPECT_DOUBLE_EQ(report->totalBytesRead, 1'024'000.0);
    EXPECT_DOUBLE_EQ(report->totalTerabytesRead(), 1.024e-6);
    EXPECT_DOUBLE_EQ(report->totalBytesWritten, 512e9);
    EXPECT_EQ(report->powerCycles, 11u);
    EXPECT_EQ(report->powerOnHours, 22u);
    EXPECT_EQ(report->unsafeShutdowns, 33u);
    EXPECT_EQ(report->mediaErrors, 44u);

    // Kelvin minus 273, so 310 gives 37. Readings up to 200 are taken as no usable value and give
    // 0, while 201 is converted to -72.
    const std::pair<std::uint64_t, std::int64_t> temperatures[] = {{200, 0}, {201, -72}, {310, 37}, {0, 0}};
    for (const auto& [kelvin, celsius] : temperatures) {
        putLittleEndian(page, 1, kelvin, 2);
        EXPECT_EQ(NVMeSmartEngine::parseNVMeSmartLog(page, "n", "m")->temperatureCelsius, celsius) << kelvin;
    }
}

TEST(NVMeSmartReport, HealthScoreTable) {
    struct Case {
        std::int64_t used;
        std::uint8_t warning;
        std::uint64_t mediaErrors;
        std::int64_t spare;
        std::int64_t threshold;
        std::int64_t celsius;
        int expected;
    };
    // The score starts at 100 and loses points: 35 for a warning, 10 for one media error, 10 at 75
    // degrees. Seven errors cost 30, and so does UINT64_MAX, so the cap must hold for counts that
    // do not fit an int. Wear of 90 plus a warning would give -25, which is raised to 0.
    const Case cases[] = {
        {0, 0, 0, 100, 10, 40, 100}, {0, 1, 0, 100, 10, 40, 65}, {0, 0, 1, 100, 10, 40, 90},
        {0, 0, 7, 100, 10, 40, 70},  {0, 0, 0, 100, 10, 75, 90}, {90, 1, 0, 5, 10, 40, 0},
        {0, 0, UINT64_MAX, 100, 10, 40, 70},
    };
    for (const auto& c : cases) {
        const NVMeSmartReport report("nvme0", true, "m", c.warning, c.used, c.spare, c.threshold, c.celsius, 0, 0, 0,
                                     0, 0, c.mediaErrors, {});
        EXPECT_EQ(report.healthScore(), c.expected) << c.used << " " << c.mediaErrors << " " << c.celsius;
    }
    NVMeSmartReport unavailable;
    EXPECT_EQ(unavailable.healthScore(), 0);
    unavailable.isAvailable = true;
    // Plain subtraction from 100 would overflow on this value; negative wear has to count as none,
    // which leaves the score at 100.
    unavailable.percentageUsed = INT64_MIN;  // decoded records are not clamped
    EXPECT_EQ(unavailable.healthScore(), 100);
}

// Whether a drive fails is fixed when it is opened, so `failing` must be filled before the reports
// are read. The device writes 3 into the page even when it reports failure, so a reader that
// ignored the result would produce a plausible report. Identification is refused throughout, which
// leaves the registry as the only source of model names.
class FakeClient final : public host::NvmeSmartClient {
public:
    std::set<std::string> failing;
    std::unique_ptr<host::NvmeSmartDevice> open(const host::IORegistryEntry& service) override {
        return std::make_unique<Device>(!failing.contains(service.backingDevice));
    }

private:
    struct Device final : host::NvmeSmartDevice {
        explicit Device(bool ok) : ok(ok) {}
        bool ok;
        bool readSmartLog(host::SmartPage& page) override {
            page[5] = 3;
            return ok;
        }
        bool identifyController(host::NvmeIdentifyPage&) override { return false; }
    };
};

TEST(NVMeSmartEngine, AFailingDriveKeepsItsPlaceAndModelNamesFallBack) {
    host::IORegistry registry;
    const auto root = registry.addEntry({"IORegistryEntry", "Root", {}, {}});
    host::PropDictionary characteristics{{"Product Name", "  Fast SSD \n"}};
    // Drive a has its name in a nested dictionary, padded with blanks that must be trimmed. Drive
    // c has only a blank one, which ends as an empty name, and the AHCI entry must not be read at
    // all.
    registry.addEntry({"IONVMeBlockStorageDevice", "a", {{"Device Characteristics", characteristics}}, "/dev/nvme0"},
                      root);
    registry.addEntry({"IONVMeBlockStorageDevice", "b", {}, "/dev/nvme1"}, root);
    registry.addEntry({"IONVMeBlockStorageDevice", "c", {{"Model Number", "   "}}, "/dev/nvme2"}, root);
    registry.addEntry({"IOAHCIBlockStorageDevice", "sata", {}, "/dev/sda"}, root);
    FakeClient client;
    client.failing = {"/dev/nvme1"};

    const auto reports = NVMeSmartEngine::readAllNVMeReports(registry, client);
    // The unreadable drive b is left out without ending the walk. Drive c stays nvme2 although it
    // is now second in the list, so identifiers are not renumbered.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].id, "nvme0");
    EXPECT_EQ(reports[0].modelName, "Fast SSD");
    EXPECT_EQ(reports[0].percentageUsed, 3);
    EXPECT_EQ(reports[1].id, "nvme2");
    EXPECT_EQ(reports[1].modelName, "");
}

}  // namespace
