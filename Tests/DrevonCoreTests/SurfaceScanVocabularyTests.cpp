/*
 * Pins down the vocabulary that surface scans share: latency tiers, scan modes, speed classes and
 * the block sample. Raw values and JSON keys are compared exactly, because stored scans are read
 * back through them, and display texts are compared character by character. The tier tests come
 * first, since a sample's JSON carries its tier as the same integer that the raw value tests fix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::SurfaceLatencyTier;
using drevon::SurfaceScanMode;
using drevon::ScanSpeedTier;

TEST(SurfaceLatencyTier, ClassifyUsesExclusiveUpperBounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double latencyMs;
        bool isReadError;
        SurfaceLatencyTier want;
    };
    // A value on a limit belongs to the slower tier: 4.999 is excellent and 5.0 is good, with
    // further limits at 20, 100 and 500. Negative times land in the fastest tier. NaN compares
    // false with every limit and so must end up in the slowest tier, not the fastest. A read error
    // overrides the time altogether, even 0 or NaN.
    const Case cases[] = {
        {4.999, false, SurfaceLatencyTier::excellent},   {-3, false, SurfaceLatencyTier::excellent},
        {5.0, false, SurfaceLatencyTier::good},          {19.999, false, SurfaceLatencyTier::good},
        {20.0, false, SurfaceLatencyTier::slow},         {100.0, false, SurfaceLatencyTier::verySlow},
        {499.9, false, SurfaceLatencyTier::verySlow},    {500.0, false, SurfaceLatencyTier::criticalDelay},
        {nan, false, SurfaceLatencyTier::criticalDelay}, {0, true, SurfaceLatencyTier::badBlock},
        {nan, true, SurfaceLatencyTier::badBlock},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drevon::classifySurfaceLatency(c.latencyMs, c.isReadError), c.want)
            << c.latencyMs << " error " << c.isReadError;
    }
}

TEST(SurfaceLatencyTier, RawValuesAreZeroToSixInOrder) {
    const auto& cases = drevon::allCases(host::Tag<SurfaceLatencyTier>{});
    // Stops the test if the count is off, because the loop below indexes the list up to 6.
    ASSERT_EQ(cases.size(), 7u);
    for (int raw = 0; raw < 7; ++raw) {
        EXPECT_EQ(drevon::rawValue(cases[static_cast<std::size_t>(raw)]), raw);
        EXPECT_EQ(drevon::fromRawValue(host::Tag<SurfaceLatencyTier>{}, raw), cases[static_cast<std::size_t>(raw)]);
    }
    EXPECT_EQ(cases.front(), SurfaceLatencyTier::untested);
    // Both neighbours of the valid range, 7 and −1, must give no tier instead of being cast to an
    // enumerator that does not exist.
    EXPECT_EQ(drevon::fromRawValue(host::Tag<SurfaceLatencyTier>{}, 7), std::nullopt);
    EXPECT_EQ(drevon::fromRawValue(host::Tag<SurfaceLatencyTier>{}, -1), std::nullopt);
    EXPECT_EQ(drevon::labelEN(SurfaceLatencyTier::badBlock), "Bad Block");
    EXPECT_EQ(drevon::labelTR(SurfaceLatencyTier::untested), "Taranmadı");
    EXPECT_EQ(drevon::labelEN(SurfaceLatencyTier::good), "5–20 ms");
}

TEST(SurfaceScanMode, CasesCarryTheirSpeedClassAndKind) {
    struct Case {
        const char* raw;
        ScanSpeedTier speed;
        bool deep;
        bool fileBased;
    };
    // Rows stand in the order of allCases, as the loop pairs them by index; a new mode needs its
    // row at the same position. Deep and file-based are independent: deepVolumeFiles is both,
    // volumeFiles is file-based alone and fullLinear is deep alone.
    const Case cases[] = {
        {"volumeFiles", ScanSpeedTier::veryFast, false, true},   {"quickZones", ScanSpeedTier::fast, false, false},
        {"randomSeek", ScanSpeedTier::fast, false, false},       {"butterflySeek", ScanSpeedTier::medium, false, false},
        {"deepVolumeFiles", ScanSpeedTier::slow, true, true},    {"fullLinear", ScanSpeedTier::ultraSlow, true, false},
        {"reverseLinear", ScanSpeedTier::ultraSlow, true, false},
    };
    const auto& all = drevon::allCases(host::Tag<SurfaceScanMode>{});
    // Guards the indexing below: a longer list of modes would otherwise read past the end of the
    // table.
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto mode = all[i];
        EXPECT_EQ(drevon::rawValue(mode), cases[i].raw);
        EXPECT_EQ(drevon::fromRawValue(host::Tag<SurfaceScanMode>{}, cases[i].raw), mode);
        EXPECT_EQ(drevon::speedTier(mode), cases[i].speed) << cases[i].raw;
        EXPECT_EQ(drevon::isDeepMode(mode), cases[i].deep) << cases[i].raw;
        EXPECT_EQ(drevon::isFileBased(mode), cases[i].fileBased) << cases[i].raw;
    }
}

// Raw values must match exactly. A different case at either end of the word is refused, and so is
// an upper-case spelling with a space, so text meant for display cannot stand in for a stored
// value.
TEST(SurfaceScanMode, RawValuesAreCaseSensitive) {
    EXPECT_EQ(drevon::fromRawValue(host::Tag<SurfaceScanMode>{}, "quickzones"), std::nullopt);
    EXPECT_EQ(drevon::fromRawValue(host::Tag<SurfaceScanMode>{}, "ReverseLinear"), std::nullopt);
    EXPECT_EQ(drevon::fromRawValue(host::Tag<ScanSpeedTier>{}, "ultraSlow"), ScanSpeedTier::ultraSlow);
    EXPECT_EQ(drevon::fromRawValue(host::Tag<ScanSpeedTier>{}, "ULTRA SLOW"), std::nullopt);
}

// The comparison is exact, so a hyphen in place of the en dash, or a lost arrow, middle dot or
// Turkish letter, fails here.
TEST(SurfaceScanMode, TextsKeepTheirTypographicCharacters) {
    EXPECT_EQ(drevon::titleEN(SurfaceScanMode::butterflySeek), "Medium · Butterfly Seek Stress (0%↔100%)");
    EXPECT_EQ(drevon::titleTR(SurfaceScanMode::reverseLinear), "Ultra Yavaş · Sondan Başa Ham Sektör (100%→0%)");
    EXPECT_EQ(drevon::estimatedDurationEN(SurfaceScanMode::fullLinear), "30 min – 4+ hrs (every raw sector)");
    EXPECT_EQ(drevon::estimatedDurationTR(SurfaceScanMode::volumeFiles), "~2–10 saniye");
    EXPECT_EQ(drevon::labelTR(ScanSpeedTier::ultraSlow), "ULTRA YAVAŞ");
}

TEST(SurfaceBlockSample, Lba512RoundsDown) {
    // Whole 512-byte sectors are counted: 1023 / 512 is 1, as the remainder is dropped, and 1024
    // is the first offset of sector 2.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 0}, {511, 0}, {1023, 1}, {1024, 2}};
    for (const auto& [offset, lba] : cases) {
        drevon::SurfaceBlockSample sample;
        sample.byteOffset = offset;
        EXPECT_EQ(sample.lba512(), lba) << offset;
    }
}

TEST(SurfaceBlockSample, JsonWritesTierAsIntegerAndLeavesOutAbsentFields) {
    const drevon::SurfaceBlockSample sample{7, 4096, 512, 12.5, 40, SurfaceLatencyTier::good, std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt, std::nullopt};
    const auto text = host::encodeJson(sample, host::JsonStyle::compact);
    // The full text is compared, which fixes the alphabetical key order, the missing keys for the
    // five absent optionals, the tier as 2, and 40.0 for a speed given as a whole number.
    EXPECT_EQ(text,
              R"({"byteLength":512,"byteOffset":4096,"index":7,"latencyMs":12.5,"throughputMBps":40.0,"tier":2})");
    EXPECT_EQ(host::decodeJson<drevon::SurfaceBlockSample>(text), sample);

    // Two of the optionals are set here, so the round trip also covers fields that the first
    // sample leaves out.
    const drevon::SurfaceBlockSample failed{8, 0, 512, 3, 0, SurfaceLatencyTier::badBlock, 5, "/Volumes/Data/a.mov",
                                            std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(host::decodeJson<drevon::SurfaceBlockSample>(host::encodeJson(failed)), failed);
}

// The other required keys are present in both texts, so the tier alone causes the failure. 7 is
// the first number past the last tier, and it is refused rather than read as untested.
TEST(SurfaceBlockSample, ReadingFailsWithoutTierOrWithAnUnknownTier) {
    EXPECT_THROW(host::decodeJson<drevon::SurfaceBlockSample>(
                     R"({"byteLength":512,"byteOffset":0,"index":1,"latencyMs":1,"throughputMBps":1})"),
                 host::JsonDecodeError);
    EXPECT_THROW(host::decodeJson<drevon::SurfaceBlockSample>(
                     R"({"byteLength":512,"byteOffset":0,"index":1,"latencyMs":1,"throughputMBps":1,"tier":7})"),
                 host::JsonDecodeError);
}

}  // namespace
