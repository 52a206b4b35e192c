/*
 * Checks the arithmetic between a drive report and its baseline, without a store or a file. A
 * snapshot is captured from one report, a later report is compared with it, and the resulting
 * delta answers two questions: whether anything changed and whether the drive is actively
 * degrading. The tests share one report with known numbers and alter single values in it, so an
 * expected delta can be worked out by hand. The last test covers counters that fall and counters
 * too large for a signed number.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::DriveBaselineDelta;
using drevon::DriveBaselineSnapshot;
using drevon::DriveDiagnosticReport;

const auto capturedAt = *host::iso8601::parse("2026-11-01T08:00:00Z");

// A drive with bad and pending sectors, kernel errors and a known serial number.
DriveDiagnosticReport report() {
    // These values are the base for the differences below, for example a score of 80 and 30 + 20 =
    // 50 kernel errors. The sample must come with kernel telemetry, since it is dereferenced here
    // without a check.
    auto r = samples::fullReport();
    r.serialNumber = "WD-WCC4N7KX1234";
    r.healthScore = 80;
    r.wearPercent = 10;
    r.mediaAndBadSectorCount = 10;
    r.pendingSectorCount = 2;
    r.unsafeShutdowns = 7;
    r.totalBytesWritten = 5e12;
    r.powerOnHours = 20'000;
    r.kernelTelemetry->readErrors = 30;
    r.kernelTelemetry->writeErrors = 20;
    return r;
}

TEST(DriveBaselineSnapshot, StableKeyPrefersTheTrimmedSerial) {
    auto r = report();
    // Blanks and line breaks around the serial must not give the same drive a second key.
    r.serialNumber = "  WD-WCC4N7KX1234 \n";
    EXPECT_EQ(DriveBaselineSnapshot::stableDriveKey(r), "sn:WD-WCC4N7KX1234");
    r.serialNumber = "   ";
    // With a blank serial the key is built from the disk id and the display name, so it follows
    // the name: dropping the NVMe telemetry below changes the name and with it the key.
    EXPECT_EQ(DriveBaselineSnapshot::stableDriveKey(r), "dev:disk0:APPLE SSD AP1024Z");
    r.nvmeTelemetry.reset();
    EXPECT_EQ(DriveBaselineSnapshot::stableDriveKey(r), "dev:disk0:APPLE SSD AP1024Z Media");
}

TEST(DriveBaselineSnapshot, CaptureCopiesTheReportAndSumsKernelErrors) {
    auto r = report();
    r.unsafeShutdowns.reset();
    const auto snapshot = DriveBaselineSnapshot::capture(r, capturedAt);
    EXPECT_EQ(snapshot.id(), "sn:WD-WCC4N7KX1234");
    EXPECT_EQ(snapshot.diskID, "disk0");
    EXPECT_EQ(snapshot.modelName, "APPLE SSD AP1024Z");
    EXPECT_EQ(snapshot.kernelErrorCount, 50u);
    // A counter missing from the report is stored as 0, unlike the health score, which stays
    // absent.
    EXPECT_EQ(snapshot.unsafeShutdowns, 0u);
    EXPECT_EQ(snapshot.capturedAt, capturedAt);

    r.kernelTelemetry.reset();
    r.healthScore.reset();
    const auto bare = DriveBaselineSnapshot::capture(r, capturedAt);
    // Without kernel telemetry the sum is 0, not absent.
    EXPECT_EQ(bare.kernelErrorCount, 0u);
    const auto json = host::parseJson(host::encodeJson(bare));
    // An unknown score is left out of the JSON, and decoding must accept the gap and give back an
    // equal snapshot.
    EXPECT_FALSE(json.contains("healthScore"));
    EXPECT_EQ(host::decodeJson<DriveBaselineSnapshot>(json.dump()), bare);
}

TEST(DriveBaselineDelta, SameReportShowsNoChange) {
    const auto r = report();
    const auto delta = DriveBaselineDelta::compare(r, DriveBaselineSnapshot::capture(r, capturedAt));
    // Comparing the whole struct, not single fields, also catches a field that is wrongly left
    // empty: a known but unchanged score gives a delta of 0, not an absent one.
    EXPECT_EQ(delta, (DriveBaselineDelta{.driveKey = "sn:WD-WCC4N7KX1234",
                                         .baselineCapturedAt = capturedAt,
                                         .healthDelta = 0,
                                         .wearDelta = 0,
                                         .newBadSectors = 0,
                                         .newPendingSectors = 0,
                                         .newKernelErrors = 0,
                                         .newUnsafeShutdowns = 0,
                                         .addedWrittenBytes = 0,
                                         .addedPowerOnHours = 0}));
    EXPECT_FALSE(delta.hasAnyChange());
    EXPECT_FALSE(delta.hasActiveDegradation());
}

TEST(DriveBaselineDelta, ChangesAndDegradation) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*change)(DriveDiagnosticReport&);
        bool anyChange;
        bool degradation;
    };
    // Two limits are pinned from both sides: a health loss counts as degradation from 5 points (80
    // to 75, not 76), and written data counts as a change from 100,000,000 bytes. Growth in bad
    // sectors, pending sectors or kernel errors is degradation from 1 on, while wear, unsafe
    // shutdowns and hours are changes without being degradation.
    const Case cases[] = {
        {"health -4", [](DriveDiagnosticReport& r) { r.healthScore = 76; }, true, false},
        {"health -5", [](DriveDiagnosticReport& r) { r.healthScore = 75; }, true, true},
        {"score unknown now", [](DriveDiagnosticReport& r) { r.healthScore.reset(); }, false, false},
        {"bad sectors fell", [](DriveDiagnosticReport& r) { r.mediaAndBadSectorCount = 7; }, false, false},
        {"one more bad sector", [](DriveDiagnosticReport& r) { r.mediaAndBadSectorCount = 11; }, true, true},
        {"pending only", [](DriveDiagnosticReport& r) { r.pendingSectorCount = 3; }, true, true},
        {"new kernel error", [](DriveDiagnosticReport& r) { r.kernelTelemetry->writeErrors = 21; }, true, true},
        {"wear only", [](DriveDiagnosticReport& r) { r.wearPercent = 11; }, true, false},
        {"unsafe shutdown", [](DriveDiagnosticReport& r) { r.unsafeShutdowns = 8; }, true, false},
        {"unsafe shutdowns fell", [](DriveDiagnosticReport& r) { r.unsafeShutdowns = 1; }, false, false},
        {"99,999,999 bytes", [](DriveDiagnosticReport& r) { r.totalBytesWritten = 5e12 + 99'999'999; }, false, false},
        {"100,000,000 bytes", [](DriveDiagnosticReport& r) { r.totalBytesWritten = 5e12 + 100'000'000; }, true, false},
        {"writes fell", [](DriveDiagnosticReport& r) { r.totalBytesWritten = 1e12; }, false, false},
        {"hours fell", [](DriveDiagnosticReport& r) { r.powerOnHours = 10; }, false, false},
        {"one more hour", [](DriveDiagnosticReport& r) { r.powerOnHours = 20'001; }, true, false},
    };
    const auto baseline = DriveBaselineSnapshot::capture(report(), capturedAt);
    for (const auto& c : cases) {
        // Starting from a new report in each round keeps one case's change out of the next.
        auto current = report();
        c.change(current);
        const auto delta = DriveBaselineDelta::compare(current, baseline);
        EXPECT_EQ(delta.hasAnyChange(), c.anyChange) << c.what;
        EXPECT_EQ(delta.hasActiveDegradation(), c.degradation) << c.what;
    }
}

TEST(DriveBaselineDelta, CountersMayFallButAddedAmountsNeverDo) {
    auto baseline = DriveBaselineSnapshot::capture(report(), capturedAt);
    auto current = report();
    current.mediaAndBadSectorCount = 7;
    current.kernelTelemetry->readErrors = 1;
    current.kernelTelemetry->writeErrors = 1;
    current.unsafeShutdowns = 3;
    current.totalBytesWritten = 1e12;
    current.powerOnHours = 100;
    // Two rules meet here. Sector and kernel deltas keep their sign, 7 - 10 = -3 and (1 + 1) - 50
    // = -48, whereas unsafe shutdowns, written bytes and hours stop at 0 when the counter falls.
    auto delta = DriveBaselineDelta::compare(current, baseline);
    EXPECT_EQ(delta.newBadSectors, -3);
    EXPECT_EQ(delta.newKernelErrors, -48);
    EXPECT_EQ(delta.newUnsafeShutdowns, 0);
    EXPECT_EQ(delta.addedWrittenBytes, 0.0);
    EXPECT_EQ(delta.addedPowerOnHours, 0);

    current.kernelTelemetry.reset();
    // Missing telemetry counts as 0 errors, so the delta is 0 - 50.
    EXPECT_EQ(DriveBaselineDelta::compare(current, baseline).newKernelErrors, -50);

    // The largest counters compare as the largest signed value, without overflow.
    constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    baseline.mediaAndBadSectorCount = 0;
    baseline.pendingSectorCount = u64max;
    baseline.powerOnHours = 0;
    current.mediaAndBadSectorCount = u64max;
    current.pendingSectorCount = 0;
    current.powerOnHours = u64max;
    current.kernelTelemetry = report().kernelTelemetry;
    current.kernelTelemetry->readErrors = u64max;
    delta = DriveBaselineDelta::compare(current, baseline);
    EXPECT_EQ(delta.newBadSectors, i64max);
    // The baseline is limited to the largest signed value before the subtraction, so the result is
    // 0 - i64max and not the smallest signed value, which is one lower.
    EXPECT_EQ(delta.newPendingSectors, -i64max);
    EXPECT_EQ(delta.addedPowerOnHours, i64max);
    // The read errors are at their maximum and 20 write errors come on top. A sum that wrapped
    // round would be 19 and give 19 - 50 = -31; a sum held at the limit gives i64max - 50.
    EXPECT_EQ(delta.newKernelErrors, i64max - 50);

    const auto text = host::encodeJson(delta);
    // The extreme values must also survive the way through JSON, which a detour over floating
    // point would round.
    EXPECT_EQ(host::decodeJson<DriveBaselineDelta>(text), delta);
}

}  // namespace
