/*
 * Checks that the recorded machine folders the other fixtures load from are consistent in
 * themselves. Each test runs once for every folder named at the end and builds its registry, disk
 * session and S.M.A.R.T. clients from that folder alone. The plists in diskutil/info decide which
 * disks exist: a registry name must have a file there, and each file there must have a description
 * in the session.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "HostPlatform/Arbitration/DiskArbitration.hpp"
#include "HostPlatform/Processes/ProcessTable.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"
#include "HostPlatform/Smart/AtaSmartClient.hpp"
#include "HostPlatform/Smart/NvmeSmartClient.hpp"
#include "Support/BundleProgram.hpp"

namespace {

namespace fs = std::filesystem;

class RecordedMachines : public testing::TestWithParam<const char*> {
protected:
    fs::path machine() const { return testsupport::machineFolder(GetParam()); }
    bool isRecorded(const std::string& id) const { return fs::exists(machine() / "diskutil/info" / (id + ".plist")); }
};

// Every disk the registry and the disk descriptions name is a disk of the recorded machine.
TEST_P(RecordedMachines, RegistryAndDescriptionsNameRecordedDisks) {
    const auto registry = host::loadFixtureIORegistry(machine());
    // Without this an empty registry would pass the loop below with nothing checked.
    ASSERT_GT(registry.size(), 0u);
    for (std::size_t id = 0; id < registry.size(); ++id) {
        if (const auto* name = registry.property(id, "BSD Name")) {
            EXPECT_TRUE(isRecorded(*name->text())) << *name->text();
        }
    }
    EXPECT_FALSE(registry.matchingClass("IOBlockStorageDriver").empty());

    const auto session = host::makeFixtureDiskArbitration(machine());
    for (const auto& entry : fs::directory_iterator(machine() / "diskutil/info")) {
        // The file name without its extension is the disk's identifier, so disk0s1.plist is looked
        // up as disk0s1.
        const auto id = entry.path().stem().string();
        const auto description = session->copyDescription(id);
        ASSERT_TRUE(description) << id;
        EXPECT_EQ(description->at(host::DiskDescriptionKey::mediaBSDName), host::PropValue(id));
    }
}

// The pages of every S.M.A.R.T. service can be read, and the ATA pages carry valid checksums.
TEST_P(RecordedMachines, SmartServicesHaveReadablePages) {
    const auto registry = host::loadFixtureIORegistry(machine());
    const auto ata = host::makeFixtureAtaSmartClient(machine());
    // A machine with no ATA service skips this loop and still passes; the NVMe loop below works
    // the same way.
    for (const auto id : registry.matchingProperty("SMART Capable", true)) {
        auto device = ata->open(registry.entry(id));
        ASSERT_NE(device, nullptr) << registry.entry(id).backingDevice;
        host::SmartPage data{}, thresholds{};
        ASSERT_TRUE(device->readData(data));
        ASSERT_TRUE(device->readThresholds(thresholds));
        // The checksum byte of an ATA page is chosen so that all its bytes add up to a multiple of
        // 256. Starting from 0u sums in unsigned int, so the remainder is taken from the full
        // total.
        EXPECT_EQ(std::accumulate(data.begin(), data.end(), 0u) % 256, 0u);
        EXPECT_EQ(std::accumulate(thresholds.begin(), thresholds.end(), 0u) % 256, 0u);
        EXPECT_TRUE(device->returnStatus().has_value());
    }
    const auto nvme = host::makeFixtureNvmeSmartClient(machine());
    for (const auto id : registry.matchingProperty("NVMe SMART Capable", true)) {
        auto device = nvme->open(registry.entry(id));
        ASSERT_NE(device, nullptr) << registry.entry(id).backingDevice;
        host::SmartPage log{};
        EXPECT_TRUE(device->readSmartLog(log));
        // The low byte comes first: 0x37 and 0x01 give 0x137, which is 311, or about 38 degrees
        // Celsius. The bound rejects a zeroed page and anything at or below freezing.
        EXPECT_GT(log[1] | log[2] << 8, 273);  // a composite temperature in kelvin
    }
    EXPECT_FALSE(host::makeFixtureProcessTable(machine())->allPids().empty());
}

INSTANTIATE_TEST_SUITE_P(Machines, RecordedMachines,
                         testing::Values("macbook-pro-nvme", "mac-mini-usb-ssd-failing-hdd", "macbook-air-disk-image",
                                         "mac-pro-hdds-and-nvme-through-smartctl"));

}  // namespace
