/*
 * Checks the arithmetic and the JSON form of the disk container model. Values passed to the
 * constructor are clamped, while values assigned to a field or decoded from JSON stay as given, so
 * the computed percentages have to cope with both. Two of the tests start from a shared builder
 * that fixes the volumes and snapshots and takes only the sizes.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::APFSVolumeHealthItem;
using drevon::PartitionContainerHealth;

PartitionContainerHealth container(std::int64_t total, std::int64_t free) {
    return PartitionContainerHealth(
        "disk0", std::string("disk3"), total, free, 12'000'000'000,
        {APFSVolumeHealthItem("disk3s1", "Macintosh HD", {"System"}, 11'210'000'000, true, true, false),
         APFSVolumeHealthItem("disk3s5", "Data", {"Data"}, 402'118'000'000, true, true, false)},
        2, {"2026-12-14-042734", "2026-12-13-232011"}, true);
}

TEST(PartitionContainerHealth, FreeAndUsedPercentagesStayInRange) {
    struct Case {
        std::int64_t total;
        std::int64_t free;
        double freePercent;
        double usedPercent;
        bool lowSpaceRisk;
    };
    // The rows cover an empty container, which must not divide by zero or count as a risk, both
    // sides of the 10 percent limit, and more free than total: 150 of 100 gives 100 percent free,
    // not 150.
    const Case cases[] = {
        {0, 0, 0, 0, false},
        {1000, 95, 9.5, 90.5, true},
        {1000, 100, 10, 90, false},  // the limit is strict
        {100, 150, 100, 0, false},
    };
    for (const auto& c : cases) {
        const auto health = container(c.total, c.free);
        EXPECT_DOUBLE_EQ(health.freePercent(), c.freePercent) << c.total << "/" << c.free;
        EXPECT_DOUBLE_EQ(health.usedPercent(), c.usedPercent) << c.total << "/" << c.free;
        EXPECT_EQ(health.isLowFreeSpaceWearRisk(), c.lowSpaceRisk) << c.total << "/" << c.free;
    }

    // Stored records are read as they are, so a negative free size can arrive.
    auto stored = container(100, 0);
    // Assigning the field goes past the constructor's clamp. Unbounded, -10 of 100 would read as
    // -10 percent free and 110 percent used.
    stored.capacityFreeBytes = -10;
    EXPECT_EQ(stored.freePercent(), 0.0);
    EXPECT_EQ(stored.usedPercent(), 100.0);
    EXPECT_TRUE(stored.isLowFreeSpaceWearRisk());
}

TEST(PartitionContainerHealth, InitialisersClampNegativeSizesAndCounts) {
    const PartitionContainerHealth health("disk0", std::nullopt, -5, -1, -7, {}, -1, {}, false);
    EXPECT_EQ(health.capacityTotalBytes, 0);
    EXPECT_EQ(health.capacityFreeBytes, 0);
    EXPECT_EQ(health.purgeableBytes, 0);
    EXPECT_EQ(health.localSnapshotCount, 0);
    EXPECT_EQ(APFSVolumeHealthItem("disk3s1", "x", {}, -1, false, false, false).usedBytes, 0);
}

TEST(PartitionContainerHealth, JsonRoundTripKeepsVolumeOrderAndStoredValues) {
    auto health = container(494'384'795'648, 71'253'000'000);
    // An absent reference must leave its key out and not write a null.
    health.containerReference.reset();
    const auto text = host::encodeJson(health);
    auto json = host::parseJson(text);
    EXPECT_FALSE(json.contains("containerReference"));
    EXPECT_EQ(host::decodeJson<PartitionContainerHealth>(text), health);

    auto reordered = health;
    std::swap(reordered.apfsVolumes[0], reordered.apfsVolumes[1]);
    EXPECT_NE(reordered, health);

    json["apfsVolumes"][0]["usedBytes"] = -3;
    // The constructor would have turned this -3 into 0.
    EXPECT_EQ(host::decodeJson<PartitionContainerHealth>(json.dump()).apfsVolumes[0].usedBytes, -3);
    json["apfsVolumes"][0].erase("isLocked");
    EXPECT_THROW(host::decodeJson<PartitionContainerHealth>(json.dump()), host::JsonDecodeError);
}

}  // namespace
