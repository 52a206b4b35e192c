/*
 * Checks the values derived from kernel driver counters and USB bridge facts, and the JSON in
 * which both are stored. The derived values must hold at the edges: no operations, counters at
 * their maximum, an absent current limit. The JSON tests encode a record, look at single keys, and
 * decode it again to compare with the original. Optional keys are left out when they have nothing
 * to say, and values of the wrong type or range must throw instead of being adjusted.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::KernelDriverTelemetry;
using drevon::USBBridgeTelemetry;
using drevon::USBLinkSpeedTier;

// The four port error counters are 1, 2, 3 and 4, so their sum of 10 shows that each is counted
// once and that the 50 connects are not counted as errors.
USBBridgeTelemetry bridge() {
    return USBBridgeTelemetry{
        .vendorID = 0x0BDA,
        .productID = 0x9210,
        .vendorName = "Realtek",
        .productName = "RTL9210B-CG",
        .serialNumber = "012345679FF5",
        .bridgeChipsetGuess = "Realtek RTL9210 (NVMe)",
        .linkSpeed = USBLinkSpeedTier::superSpeed10G,
        .isUASP = true,
        .portCurrentLimitMA = 900,
        .portOverCurrentCount = 1,
        .portEnumerationFailures = 2,
        .portAddressFailures = 3,
        .portEOF2Violations = 4,
        .portConnectCount = 50,
    };
}

TEST(KernelDriverTelemetry, TotalsAndLatenciesNeverDivideByZero) {
    // There is read time but no read operation yet, the case in which a plain division would fail;
    // the latency has to be 0.
    KernelDriverTelemetry t{.bsdName = "disk4", .readErrors = 3, .writeErrors = 2, .readRetries = 7,
                            .totalReadTimeNs = 5'000'000};
    EXPECT_EQ(t.totalErrors(), 5u);
    EXPECT_EQ(t.totalRetries(), 7u);
    EXPECT_EQ(t.avgReadLatencyMs(), 0.0);
    EXPECT_EQ(t.avgWriteLatencyMs(), 0.0);
    t.readOperations = 4;
    // 2,000,000 ns over 4 reads is 500,000 ns each, or 0.5 ms.
    t.totalReadTimeNs = 2'000'000;
    EXPECT_DOUBLE_EQ(t.avgReadLatencyMs(), 0.5);
    // With 2 write errors still set, a plain 64-bit sum would wrap round to 1; the total has to
    // stay at the maximum.
    t.readErrors = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(t.totalErrors(), std::numeric_limits<std::uint64_t>::max());

    const auto text = host::encodeJson(t);
    // The eleven keys are the disk name and ten counters. The flag for reported error counters is
    // true here and therefore not written.
    EXPECT_EQ(host::parseJson(text).size(), 11u);
    EXPECT_EQ(host::decodeJson<KernelDriverTelemetry>(text), t);
}

// A driver without error counters is marked in one optional key; records stored before it read as reported.
TEST(KernelDriverTelemetry, CountersNotReportedTravelInOneOptionalKey) {
    const KernelDriverTelemetry unreported{.bsdName = "disk2", .readOperations = 9, .errorCountersReported = false};
    const auto text = host::encodeJson(unreported);
    EXPECT_EQ(host::parseJson(text).at("errorCountersReported"), false);
    EXPECT_EQ(host::decodeJson<KernelDriverTelemetry>(text), unreported);

    auto stored = host::parseJson(host::encodeJson(KernelDriverTelemetry{.bsdName = "disk2"}));
    // A record without the key decodes as true, so older records need no conversion. A key that is
    // present but not a boolean is an error, not a reason to fall back to true.
    EXPECT_FALSE(stored.contains("errorCountersReported"));
    EXPECT_TRUE(host::decodeJson<KernelDriverTelemetry>(host::serializeJson(stored)).errorCountersReported);
    stored["errorCountersReported"] = "no";
    EXPECT_THROW(host::decodeJson<KernelDriverTelemetry>(host::serializeJson(stored)), host::JsonDecodeError);
}

TEST(USBBridgeTelemetry, DerivedPortAndIdentityValues) {
    auto b = bridge();
    EXPECT_EQ(b.totalPortBusErrors(), 10);
    EXPECT_EQ(b.vidPidHex(), "0x0BDA:0x9210");
    EXPECT_EQ(b.transportModeLabel(), "UASP (Fast SCSI Queue)");
    b.isUASP = false;
    EXPECT_EQ(b.transportModeLabel(), "BOT (Legacy Bulk-Only)");
    b.vendorID = 0xABC;
    b.productID = 0;
    EXPECT_EQ(b.vidPidHex(), "0x0ABC:0x0000");

    // The limit of 500 mA is itself still low power, and 0 is a real reading that counts as low.
    // An absent limit is unknown, so it raises no warning; the failure message prints it as -1.
    const std::pair<std::optional<std::int64_t>, bool> limits[] = {
        {500, true}, {501, false}, {900, false}, {std::nullopt, false}, {0, true}};
    for (const auto& [limit, lowPower] : limits) {
        b.portCurrentLimitMA = limit;
        EXPECT_EQ(b.isLowPowerForMechanicalHDD(), lowPower) << (limit ? *limit : -1);
    }
}

TEST(USBLinkSpeedTier, LabelsBottlenecksAndRawRange) {
    EXPECT_TRUE(isBottleneckedForStorage(USBLinkSpeedTier::highSpeedUSB2));
    EXPECT_FALSE(isBottleneckedForStorage(USBLinkSpeedTier::superSpeed5G));
    EXPECT_FALSE(isBottleneckedForStorage(USBLinkSpeedTier::unknown));
    EXPECT_EQ(label(USBLinkSpeedTier::superSpeed20G), "USB 3.2 Gen 2\u00D72 (20 Gbps)");
    // Raw values run without a gap from -1, which is unknown, to 6; the neighbours 7 and -2 have
    // no tier.
    for (int raw = -1; raw <= 6; ++raw) {
        ASSERT_TRUE(fromRawValue(host::Tag<USBLinkSpeedTier>{}, raw)) << raw;
        EXPECT_EQ(rawValue(*fromRawValue(host::Tag<USBLinkSpeedTier>{}, raw)), raw);
    }
    EXPECT_FALSE(fromRawValue(host::Tag<USBLinkSpeedTier>{}, 7));
    EXPECT_FALSE(fromRawValue(host::Tag<USBLinkSpeedTier>{}, -2));
}

TEST(USBBridgeTelemetry, JsonWritesLinkSpeedAsIntegerAndOmitsAbsentLimit) {
    auto b = bridge();
    b.linkSpeed = USBLinkSpeedTier::unknown;
    b.portCurrentLimitMA.reset();
    const auto json = host::parseJson(host::encodeJson(b));
    EXPECT_EQ(json["linkSpeed"], -1);
    EXPECT_FALSE(json.contains("portCurrentLimitMA"));
    EXPECT_EQ(host::decodeJson<USBBridgeTelemetry>(json.dump()), b);

    auto withNull = json;
    // An explicit null reads the same as a missing key.
    withNull["portCurrentLimitMA"] = nullptr;
    EXPECT_EQ(host::decodeJson<USBBridgeTelemetry>(withNull.dump()), b);

    // These values sit just outside what the fields hold: 7 and -2 around the tiers, 65536 one
    // past 16 bits, and -1 below an unsigned id.
    const std::pair<const char*, host::Json> failures[] = {
        {"linkSpeed", 7}, {"linkSpeed", -2}, {"linkSpeed", "USB"}, {"vendorID", 65536}, {"productID", -1}};
    for (const auto& [key, value] : failures) {
        auto broken = json;
        broken[key] = value;
        EXPECT_THROW(host::decodeJson<USBBridgeTelemetry>(broken.dump()), host::JsonDecodeError) << key << value;
    }
}

}  // namespace
