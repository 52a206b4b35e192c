/*
 * Checks the records for a process's disk traffic, a live drive sample and a kernel log event: the
 * limits put on their numbers, what makes two of them equal, and which JSON values are refused.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::KernelDiskLogEvent;
using drevon::LiveDriveIOSample;
using drevon::ProcessDiskIOItem;
using drevon::SmartAttributeSeverity;

TEST(ProcessDiskIOItem, HeavyWriterThresholdTotalsAndIdentity) {
    ProcessDiskIOItem item{.pid = 412,
                           .processName = "mds_stores",
                           .executablePath = "/System/Library/Frameworks/CoreServices.framework/mds_stores",
                           .bytesWritten = 4'999'999'999,
                           .bytesRead = 4};
    // The limit looks at writes alone: with the 4 bytes read, the total would already be above
    // 5'000'000'000. The limit itself counts as heavy, as the next check shows.
    EXPECT_FALSE(item.isHeavySSDWriter());
    item.bytesWritten = 5'000'000'000;
    EXPECT_TRUE(item.isHeavySSDWriter());
    item.bytesWritten = 3;
    EXPECT_EQ(item.totalDiskBytes(), 7u);
    // The largest 64-bit value plus the 3 bytes written would wrap round to 2, so the sum has to
    // stop at the maximum.
    item.bytesRead = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(item.totalDiskBytes(), std::numeric_limits<std::uint64_t>::max());

    // The identity must not depend on the written bytes, which change between readings of the same
    // process.
    auto other = item;
    other.bytesWritten = 99;
    EXPECT_EQ(other.id(), item.id());

    const auto text = host::encodeJson(item);
    EXPECT_EQ(host::decodeJson<ProcessDiskIOItem>(text), item);
    auto json = host::parseJson(text);
    // One above the largest signed 32-bit number: it must be refused and not wrap to a negative
    // pid.
    json["pid"] = 2147483648;
    EXPECT_THROW(host::decodeJson<ProcessDiskIOItem>(json.dump()), host::JsonDecodeError);
}

TEST(LiveDriveIOSample, InitialiserDropsNegativeAndUndefinedRates) {
    // NaN compares false with every number, so a plain test for less than zero would let the last
    // argument through.
    const LiveDriveIOSample sample(host::Uuid::random(), {}, -0.5, 12.5, -1, 300, 4, 2, std::nan(""));
    EXPECT_EQ(sample.readMBps, 0.0);
    EXPECT_EQ(sample.writeMBps, 12.5);
    EXPECT_EQ(sample.readIOPS, 0.0);
    EXPECT_EQ(sample.avgDeltaLatencyMs, 0.0);
    EXPECT_EQ(sample.deltaErrors, 4u);

    // Equality includes the identifier, so equal readings under different identifiers are
    // different samples.
    auto sameContents = sample;
    sameContents.id = host::Uuid::random();
    EXPECT_NE(sameContents, sample);
}

TEST(KernelDiskLogEvent, JsonOmitsAbsentDiskAndRequiresKnownSeverity) {
    const KernelDiskLogEvent event{.id = *host::Uuid::parse("9a2f7b8c-1d2e-4f30-8a41-b52c63d74e85"),
                                   .timestamp = "2026-12-14 04:27:34.118",
                                   .diskID = std::nullopt,
                                   .severity = SmartAttributeSeverity::critical,
                                   .message = "disk I/O error on the media"};
    const auto json = host::parseJson(host::encodeJson(event));
    EXPECT_FALSE(json.contains("diskID"));
    // The identifier was parsed from lower case and is written in upper case.
    EXPECT_EQ(json["id"], "9A2F7B8C-1D2E-4F30-8A41-B52C63D74E85");
    EXPECT_EQ(host::decodeJson<KernelDiskLogEvent>(json.dump()), event);

    auto withNull = json;
    // An explicit null reads the same as a missing key, though the encoder leaves the key out.
    withNull["diskID"] = nullptr;
    EXPECT_EQ(host::decodeJson<KernelDiskLogEvent>(withNull.dump()), event);
    auto advisory = json;
    advisory["severity"] = "advisory";
    EXPECT_EQ(host::decodeJson<KernelDiskLogEvent>(advisory.dump()).severity, SmartAttributeSeverity::advisory);
    auto unknown = json;
    unknown["severity"] = "error";
    EXPECT_THROW(host::decodeJson<KernelDiskLogEvent>(unknown.dump()), host::JsonDecodeError);
}

}  // namespace
