/*
 * Pins down the value types that carry a capacity run's progress and outcome, and the result of
 * reading one surface block again. The rules are called directly with numbers at their limits, so
 * no disk is involved. The two result types also go out through the JSON codec and back, first
 * whole and compared with the original, then with one key erased, which must make decoding throw.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::BlockReVerifyResult;
using drevon::CapacityVerifyProgress;
using drevon::CapacityVerifyResult;

TEST(CapacityVerifyProgress, CreationClampsFractionRateAndCorruptedCount) {
    // Out-of-range input is corrected instead of refused: 1.7 becomes 1, a rate of -3 and a
    // corrupted count of -1 become 0. The processed amount is not clamped, so -4 comes back
    // unchanged.
    const CapacityVerifyProgress high(1.7, "Writing", "Yazılıyor", -4, 1024, -3, -1);
    EXPECT_EQ(high.fraction, 1);
    EXPECT_EQ(high.currentMBps, 0);
    EXPECT_EQ(high.corruptedBlocks, 0);
    EXPECT_EQ(high.processedMB, -4);
    // NaN compares false with everything, so a clamp that merely asks whether the rate is below
    // zero would let it through. It has to come out as 0.
    const CapacityVerifyProgress low(-0.2, "", "", 0, 0, std::numeric_limits<double>::quiet_NaN(), 3);
    EXPECT_EQ(low.fraction, 0);
    EXPECT_EQ(low.currentMBps, 0);
    EXPECT_EQ(low.corruptedBlocks, 3);
}

TEST(CapacityVerifyResult, PassRuleAndVerdicts) {
    struct Case {
        std::int64_t tested, verified, corrupted;
        bool passed;
        const char* en;
        const char* tr;
    };
    // The middle row has no corrupted block and still fails, because 1000 verified blocks fall
    // short of 1024 tested. Its verdict then reads "0 of 1024", since the text is built from the
    // tested and corrupted counts and never sees the verified one.
    const Case cases[] = {
        {1024, 1024, 0, true,
         "GENUINE & INTACT: All 1024 MiB passed cold byte-for-byte verification with zero corruption.",
         "GERÇEK VE SAĞLAM: Yazılan 1024 MiB verinin tamamı bayt-bayt doğrulamadan hatasız geçti."},
        {1024, 1000, 0, false,
         "CORRUPTION / FAKE CAPACITY DETECTED: 0 of 1024 MiB blocks failed read-back integrity! Do NOT trust this "
         "drive with important data.",
         "BOZULMA / SAHTE KAPASİTE TESPİT EDİLDİ: 1024 MiB içinden 0 blok geri okuma doğrulamasından kaldı! Bu diske "
         "önemli veri kaydetmeyin."},
        {512, 509, 3, false,
         "CORRUPTION / FAKE CAPACITY DETECTED: 3 of 512 MiB blocks failed read-back integrity! Do NOT trust this "
         "drive with important data.",
         "BOZULMA / SAHTE KAPASİTE TESPİT EDİLDİ: 512 MiB içinden 3 blok geri okuma doğrulamasından kaldı! Bu diske "
         "önemli veri kaydetmeyin."},
    };
    for (const auto& c : cases) {
        const bool passed = CapacityVerifyResult::passes(c.tested, c.verified, c.corrupted);
        EXPECT_EQ(passed, c.passed) << c.tested << "/" << c.verified;
        EXPECT_EQ(CapacityVerifyResult::verdictENFor(passed, c.tested, c.corrupted), c.en);
        EXPECT_EQ(CapacityVerifyResult::verdictTRFor(passed, c.tested, c.corrupted), c.tr);
    }
}

TEST(CapacityVerifyResult, JsonRoundTripsWithUpperCaseIdAndRequiresEveryKey) {
    // The id is parsed from lower case here and must be written in upper case.
    const CapacityVerifyResult result{*host::Uuid::parse("9a2f7b8c-1d2e-4f30-8a41-b52c63d74e85"),
                                      "USB Stick",
                                      "/Volumes/USB Stick/.capacity-test",
                                      64,
                                      64,
                                      64,
                                      0,
                                      22.5,
                                      38.25,
                                      9.5,
                                      true,
                                      CapacityVerifyResult::verdictENFor(true, 64, 0),
                                      CapacityVerifyResult::verdictTRFor(true, 64, 0),
                                      *host::iso8601::parse("2026-12-14T04:27:34Z")};
    auto json = host::parseJson(host::encodeJson(result));
    EXPECT_EQ(json["id"], "9A2F7B8C-1D2E-4F30-8A41-B52C63D74E85");
    EXPECT_EQ(host::decodeJson<CapacityVerifyResult>(json.dump()), result);
    // An absent count must not be read as zero, so decoding throws instead of filling in a
    // default.
    json.erase("blocksVerifiedOK");
    EXPECT_THROW(host::decodeJson<CapacityVerifyResult>(json.dump()), host::JsonDecodeError);
}

TEST(BlockReVerifyResult, PermanentFaultRule) {
    // Either argument is enough: the time limit includes 200.0 itself, while a nonzero first
    // argument decides even at 0.5.
    EXPECT_FALSE(BlockReVerifyResult::isPermanentFault(0, 199.9));
    EXPECT_TRUE(BlockReVerifyResult::isPermanentFault(0, 200.0));
    EXPECT_TRUE(BlockReVerifyResult::isPermanentFault(1, 0.5));
}

TEST(BlockReVerifyResult, IdentityIsTheSampleIndexAndJsonNestsTheSample) {
    const drevon::SurfaceBlockSample sample{42,           21504,        4096,         812,
                                            0.005,        drevon::SurfaceLatencyTier::criticalDelay,
                                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // Both results hold the same sample, so they share the id 42, yet equality looks at the other
    // fields too and tells them apart.
    const BlockReVerifyResult a{sample, 5, 0, 180, 240.5, 320, true};
    const BlockReVerifyResult b{sample, 3, 3, 0, 0, 0, true};
    EXPECT_EQ(a.id(), 42);
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);

    auto json = host::parseJson(host::encodeJson(a));
    // The tier travels as its number, so renumbering the enum would change the meaning of stored
    // JSON.
    EXPECT_EQ(json["sample"]["tier"], 5);
    EXPECT_EQ(host::decodeJson<BlockReVerifyResult>(json.dump()), a);
    // Keys are required inside the nested sample as well, and one absent there fails the whole
    // result.
    json["sample"].erase("latencyMs");
    EXPECT_THROW(host::decodeJson<BlockReVerifyResult>(json.dump()), host::JsonDecodeError);
}

}  // namespace
