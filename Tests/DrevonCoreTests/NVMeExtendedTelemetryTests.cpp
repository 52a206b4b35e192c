/*
 * Tests the NVMe telemetry record and its critical warning byte: range limits in the constructor,
 * the JSON form, and the texts for set bits. The constructor clamps, whereas field writes and
 * decoding keep stored values, so a record can hold a percentage the constructor would not
 * produce. Decoding is strict in another way: it throws on a missing required key, a wrong type or
 * a number that does not fit its field.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"

namespace {

using drevon::NVMeCriticalWarningFlags;
using drevon::NVMeExtendedTelemetry;

// Goes through the constructor because that is where clamping happens; assigning fields would
// bypass it. Arguments are positional and many share a type, so their order matters: the NaN is
// the bytes read, just before the bytes written.
NVMeExtendedTelemetry withRanges(std::int64_t spare, std::int64_t spareThreshold, std::int64_t used, double written) {
    const auto s = samples::nvmeTelemetry();
    return NVMeExtendedTelemetry(s.id, s.bsdName, s.modelName, s.serialNumber, s.firmwareRevision, s.criticalWarning,
                                 s.compositeTempCelsius, s.sensorTempsCelsius, spare, spareThreshold, used, std::nan(""),
                                 written, s.hostReadCommands, s.hostWriteCommands, s.controllerBusyMinutes,
                                 s.powerCycles, s.powerOnHours, s.unsafeShutdowns, s.mediaErrors, s.errorLogEntries,
                                 s.warningTempMinutes, s.criticalTempMinutes, s.thermalMgmtTemp1Count,
                                 s.thermalMgmtTemp2Count, s.sampledAt);
}

TEST(NVMeExtendedTelemetry, InitialiserBringsValuesIntoRange) {
    const auto clamped = withRanges(140, -3, 300, -1);
    EXPECT_EQ(clamped.availableSparePercent, 100);
    EXPECT_EQ(clamped.availableSpareThreshold, 0);
    // The limit is 255, not 100, since NVMe lets the used percentage run past 100 on a drive worn
    // beyond its rating; hence 120 below stays 120.
    EXPECT_EQ(clamped.percentageUsed, 255);
    EXPECT_EQ(clamped.totalBytesWritten, 0.0);
    EXPECT_EQ(clamped.totalTerabytesWritten(), 0.0);
    EXPECT_EQ(clamped.totalBytesRead, 0.0);  // not a number

    const auto worn = withRanges(50, 10, 120, 2'500'000'000'000.0);
    EXPECT_EQ(worn.percentageUsed, 120);
    // Decimal terabytes: 2.5e12 bytes divided by 1e12.
    EXPECT_DOUBLE_EQ(worn.totalTerabytesWritten(), 2.5);
}

TEST(NVMeExtendedTelemetry, JsonKeepsStoredValuesAndOmitsAbsentBsdName) {
    auto record = samples::nvmeTelemetry();
    record.bsdName.reset();
    record.percentageUsed = 300;  // a field write keeps what it is given
    record.criticalWarning = NVMeCriticalWarningFlags{0x09};

    const auto text = host::encodeJson(record);
    const auto json = host::parseJson(text);
    EXPECT_FALSE(json.contains("bsdName"));
    // The constructor takes 26 values; without the absent disk name 25 keys remain.
    EXPECT_EQ(json.size(), 25u);
    EXPECT_EQ(json["criticalWarning"], host::parseJson(R"({"rawMask":9})"));
    EXPECT_EQ(json["sampledAt"], "2026-12-14T04:27:34Z");
    const auto decoded = host::decodeJson<NVMeExtendedTelemetry>(text);
    EXPECT_EQ(decoded, record);
    // Still 300, above the constructor's 255: decoding restores the stored value so that a round
    // trip loses nothing.
    EXPECT_EQ(decoded.percentageUsed, 300);

    struct Case {
        const char* what;
        void (*mutate)(host::Json&);
    };
    // Numbers sit one step outside their range: 256 for a byte, 4294967296 (2^32) for a 32-bit
    // counter, -1 for an unsigned one.
    const Case failures[] = {
        {"no sampledAt", [](host::Json& j) { j.erase("sampledAt"); }},
        {"mask above a byte", [](host::Json& j) { j["criticalWarning"]["rawMask"] = 256; }},
        {"32-bit counter too large", [](host::Json& j) { j["warningTempMinutes"] = 4294967296; }},
        {"negative counter", [](host::Json& j) { j["mediaErrors"] = -1; }},
        {"sensor reading as text", [](host::Json& j) { j["sensorTempsCelsius"] = {"38"}; }},
    };
    for (const auto& f : failures) {
        // A fresh copy per case, so each failure comes from one fault only.
        auto broken = json;
        f.mutate(broken);
        EXPECT_THROW(host::decodeJson<NVMeExtendedTelemetry>(broken.dump()), host::JsonDecodeError) << f.what;
    }
}

TEST(NVMeCriticalWarningFlags, NamesSetBitsInBitOrder) {
    const NVMeCriticalWarningFlags none{0x00};
    EXPECT_FALSE(none.hasAnyWarning());
    EXPECT_TRUE(none.activeDescriptionsEN().empty());
    EXPECT_TRUE(none.activeDescriptionsTR().empty());

    // 0x09 sets bits 0 and 3, and the texts follow bit order, lowest first, in both languages.
    const NVMeCriticalWarningFlags spareAndReadOnly{0x09};
    EXPECT_TRUE(spareAndReadOnly.spareBelowThreshold());
    EXPECT_TRUE(spareAndReadOnly.readOnlyMode());
    EXPECT_FALSE(spareAndReadOnly.temperatureExceeded());
    EXPECT_EQ(spareAndReadOnly.activeDescriptionsEN(),
              (std::vector<std::string>{"Available spare flash blocks dropped below manufacturer threshold",
                                        "Media has entered emergency Read-Only protection mode"}));
    EXPECT_EQ(spareAndReadOnly.activeDescriptionsTR(),
              (std::vector<std::string>{"Kullanılabilir yedek flash blokları üretici eşiğinin altına düştü",
                                        "Disk acil Salt-Okunur (Read-Only) koruma moduna geçti"}));

    // Bit 5 has no text. The warning still counts as active, so an empty list of descriptions must
    // not be read as no warning.
    const NVMeCriticalWarningFlags unnamedOnly{0x20};
    EXPECT_TRUE(unnamedOnly.hasAnyWarning());
    EXPECT_TRUE(unnamedOnly.activeDescriptionsEN().empty());

    // Bits 0 to 4, the five that have a text; the last one is bit 4.
    const NVMeCriticalWarningFlags all{0x1F};
    EXPECT_EQ(all.activeDescriptionsEN().size(), 5u);
    EXPECT_EQ(all.activeDescriptionsTR().back(), "Geçici bellek yedekleme devresi arızalandı");
}

}  // namespace
