/*
 * Checks the result records of the sustained write and random seek profilers, above all the
 * English and Turkish verdict sentences made from them. Builders give a complete result, and each
 * test changes the few fields that decide which rule applies, then compares the whole sentence, so
 * rounding and punctuation are covered as well. The verdict rules are tried in a fixed order, with
 * cancellation first, and several tests set more than one condition to show which wins. The
 * remaining tests cover clamping on creation, JSON that keeps stored values unclamped, and the
 * numeric values of the gate status.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DrevonCore/Models/ProfilerModels.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using drevon::RandomSeekProfileResult;
using drevon::RandomSeekTierSample;
using drevon::SeekDiskKind;
using drevon::SustainedCacheProfileResult;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a run with a clear cliff: 12 fast chunks of 512 MiB end at 6144 MiB, and 16 chunks make
// the total of 8192. The summary figures are set by hand, not worked out from the samples, and
// carry fractions so that the verdicts must round them: 2900.4 to 2900, 880.6 to 881, 6143.5 to
// 6144 and 69.6 to 70. The cancelled and throttling flags keep their defaults, and the tests that
// want them set do so themselves.
SustainedCacheProfileResult sustainedResult() {
    SustainedCacheProfileResult r;
    r.id = host::Uuid::random();
    r.volumeName = "Fast SSD";
    r.totalMB = 8192;
    // Sixteen chunks of 512 MiB: fast until the cache runs full at 6 GiB.
    for (int k = 1; k <= 16; ++k) r.samples.emplace_back(512.0 * k, k <= 12 ? 2900 : 880, k <= 12 ? 41 : 66);
    r.peakBurstMBps = 2900.4;
    r.sustainedTailMBps = 880.6;
    r.dropPercent = 69.6;
    r.cacheCliffOffsetMB = 6143.5;
    r.tempStartCelsius = 41;
    r.tempPeakCelsius = 71;
    r.elapsedSeconds = 12.5;
    r.profiledAt = *host::iso8601::parse("2026-12-14T04:27:34Z");
    return r;
}

// The result fits several rules at once, and the fields are changed step by step to show which one
// wins: cancellation over throttling, and throttling over the cliff that the same figures also
// describe. The throttling flag stays set to the end, so the last step depends on the missing peak
// temperature alone.
TEST(SustainedCacheProfileResult, VerdictRulesInOrder) {
    auto r = sustainedResult();
    r.throttlingDetected = true;
    EXPECT_EQ(r.verdictEN(), "THERMAL THROTTLING: Write speed fell 70% (2900 → 881 MB/s) as SSD reached 71°C.");
    EXPECT_EQ(r.verdictTR(),
              "TERMAL KISMA TESPİT EDİLDİ: SSD 71°C'ye çıkınca yazma hızı %70 düştü (2900 → 881 MB/s).");

    r.wasCancelled = true;
    EXPECT_EQ(r.verdictEN(), "Sustained SLC cache profile stopped by user.");
    EXPECT_EQ(r.verdictTR(), "Sürdürülebilir SLC önbellek profili kullanıcı tarafından durduruldu.");

    // Throttling without a peak temperature cannot be told apart from a cache cliff.
    r.wasCancelled = false;
    r.tempPeakCelsius.reset();
    EXPECT_EQ(r.verdictEN(),
              "SLC CACHE CLIFF AT ~6144 MiB: Write speed dropped 70% (2900 → 881 MB/s) after burst buffer saturated.");
    EXPECT_EQ(r.verdictTR(),
              "~6144 MiB'DE SLC ÖNBELLEK DÜŞÜŞÜ: Hızlı tampon dolunca yazma hızı %70 düştü (2900 → 881 MB/s).");
}

TEST(SustainedCacheProfileResult, CliffNeedsAnOffsetAndAThirtyPercentDrop) {
    struct Case {
        std::optional<double> offset;
        double drop;
        bool cliff;
    };
    // A drop of exactly 30 counts and 29.9 does not, and no drop is large enough without an
    // offset. An offset of 0 is still a cliff, so the model has to ask whether the offset is
    // present, not whether it is non-zero.
    const Case cases[] = {{4096, 30, true}, {4096, 29.9, false}, {std::nullopt, 80, false}, {0, 100, true}};
    for (const auto& c : cases) {
        auto r = sustainedResult();
        r.cacheCliffOffsetMB = c.offset;
        r.dropPercent = c.drop;
        EXPECT_EQ(r.hasCacheCliff(), c.cliff) << c.drop;
        // The sentence and the predicate must agree in each row; neither cancellation nor
        // throttling is set here, so no earlier rule can hide the cliff.
        EXPECT_EQ(r.verdictEN().starts_with("SLC CACHE CLIFF"), c.cliff) << c.drop;
    }
    // A cliff's drop with no cliff found is steady: the speed sank as other work on the disk grew, which says
    // nothing of the drive and would not repeat.
    auto steady = sustainedResult();
    // The drop of 69.6 percent stays in place, so only the missing offset turns the verdict to
    // steady.
    steady.cacheCliffOffsetMB.reset();
    EXPECT_EQ(steady.verdictEN(),
              "STEADY SUSTAINED WRITE: Held 881 MB/s tail speed (Peak 2900 MB/s) across 8192 MiB with no SLC cliff.");
    EXPECT_EQ(steady.verdictTR(),
              "STABİL SÜRDÜRÜLEBİLİR YAZMA: 8192 MiB boyunca SLC düşüşü olmadan 881 MB/s hız korundu (Tepe 2900 MB/s).");

    // First writes slower than the tail are no burst: the steady verdict names no peak below its tail.
    steady.peakBurstMBps = 226;
    steady.sustainedTailMBps = 1454;
    steady.dropPercent = 0;
    EXPECT_EQ(steady.verdictEN(), "STEADY SUSTAINED WRITE: Held 1454 MB/s tail speed across 8192 MiB with no SLC cliff.");
    EXPECT_EQ(steady.verdictTR(), "STABİL SÜRDÜRÜLEBİLİR YAZMA: 8192 MiB boyunca SLC düşüşü olmadan 1454 MB/s hız korundu.");
}

// Fills a tier from three figures, and the rest follows from them: the minimum is half the
// average, the 95th percentile is 0.9 of the 99th and the maximum is twice the 99th. Throughput is
// reads per second times block size in MiB, so 12000 reads of 4096 bytes give 46.875.
RandomSeekTierSample tier(std::int64_t bytes, const char* label, double avgMs, double p99Ms, double iops) {
    return {bytes, label, 200, avgMs / 2, avgMs, p99Ms * 0.9, p99Ms, p99Ms * 2, iops, iops * bytes / 1048576.0};
}

// The single scatter point is fixed and has no link to the tiers passed in. Read errors and
// cancellation keep their defaults, which the latency tests need, because either one would replace
// the latency verdict.
RandomSeekProfileResult seekResult(std::vector<RandomSeekTierSample> tiers) {
    RandomSeekProfileResult r;
    r.id = host::Uuid::random();
    r.targetName = "Data";
    r.targetPath = "/Volumes/Data";
    r.tiers = std::move(tiers);
    r.scatterPoints = {drevon::SeekScatterPoint(0, 0.25, 0.3, "4 KiB")};
    r.elapsedSeconds = 4;
    r.sampledAt = *host::iso8601::parse("2026-12-14T04:27:34Z");
    return r;
}

// A USB disk reads every class as first written: a USB SSD or bridge, a disk with heads behind a bridge.
TEST(RandomSeekProfileResult, LatencyClassBoundsIncludeTheFasterSide) {
    struct Case {
        double avg;
        const char* en;
    };
    // The class is chosen from the exact average and not from the printed one: 25 and 25.01 both
    // print as 25.0 but fall on either side of the limit. The two fast classes print two decimals
    // and the reads per second, and the slower ones print one decimal. There 1.25 becomes 1.2,
    // because it lies exactly halfway and is rounded to the even digit.
    const Case cases[] = {
        {0.5, "ULTRA-FAST NVMe / SSD ACCESS: 4 KiB avg 0.50 ms (P99 1.25 ms · 12000 IOPS) — crisp flash "
              "responsiveness."},
        {0.51, "RESPONSIVE USB SSD / FAST BRIDGE: 4 KiB avg 0.51 ms (P99 1.25 ms · 12000 IOPS)."},
        {6, "RESPONSIVE USB SSD / FAST BRIDGE: 4 KiB avg 6.00 ms (P99 1.25 ms · 12000 IOPS)."},
        {25, "NORMAL MECHANICAL HDD SEEK: 4 KiB avg 25.0 ms (P99 1.2 ms) — healthy platter/head seek timing."},
        {25.01, "HIGH SEEK LATENCY / HEAD RETRY RISK: 4 KiB avg 25.0 ms (P99 1.2 ms) — slow actuator seek or USB "
                "bottleneck."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seekResult({tier(4096, "4 KiB", c.avg, 1.25, 12000)}).verdictEN(SeekDiskKind::usb), c.en) << c.avg;
    }
    EXPECT_EQ(seekResult({tier(4096, "4 KiB", 0.2, 0.9, 30000)}).verdictTR(SeekDiskKind::usb),
              "ULTRA HIZLI NVMe / SSD ERİŞİMİ: 4 KiB ort. 0.20 ms (P99 0.90 ms · 30000 IOPS) — çok akıcı flash yanıtı.");
    EXPECT_EQ(seekResult({tier(4096, "4 KiB", 40, 95.5, 25)}).verdictTR(SeekDiskKind::usb),
              "YÜKSEK ARAMA GECİKMESİ / KAFA TEKRAR RİSKİ: 4 KiB ort. 40.0 ms (P99 95.5 ms) — yavaş kafa hareketi veya "
              "USB darboğazı.");
}

// Only a USB disk is called a USB SSD or a bridge, only a disk that may have heads is judged by its seek, and a
// disk of unknown kind is named by no medium or bus at all.
TEST(RandomSeekProfileResult, TheVerdictFitsTheKindOfDisk) {
    struct Case {
        SeekDiskKind disk;
        double avg;
        const char* en;
    };
    // The kind of disk changes the judgement and not just the name. An average of 9 ms is normal
    // seeking for a SATA disk, slow for NVMe flash, and for a virtual disk a matter of the host.
    // NVMe also has separate sentences for 9 and 40 ms, where the first is merely slow and the
    // second asks for a look at the drive.
    const Case cases[] = {
        {SeekDiskKind::virtualDisk, 0.4, "ULTRA-FAST VIRTUAL DISK ACCESS: 4 KiB avg 0.40 ms (P99 1.25 ms · 12000 IOPS) "
                                         "— the host serves these reads."},
        {SeekDiskKind::virtualDisk, 2, "RESPONSIVE VIRTUAL DISK ACCESS: 4 KiB avg 2.00 ms (P99 1.25 ms · 12000 IOPS)."},
        {SeekDiskKind::virtualDisk, 9, "VIRTUAL DISK LATENCY: 4 KiB avg 9.0 ms (P99 1.2 ms) — set by the host's "
                                       "storage and load, not by a medium of this machine."},
        {SeekDiskKind::nvme, 2, "RESPONSIVE NVMe ACCESS: 4 KiB avg 2.00 ms (P99 1.25 ms · 12000 IOPS)."},
        {SeekDiskKind::nvme, 9, "SLOW FOR NVMe FLASH: 4 KiB avg 9.0 ms (P99 1.2 ms) — a busy, hot or worn drive "
                                "answers this late."},
        {SeekDiskKind::nvme, 40, "HIGH NVMe READ LATENCY: 4 KiB avg 40.0 ms (P99 1.2 ms) — inspect the drive's health "
                                 "and temperature."},
        {SeekDiskKind::sata, 2, "RESPONSIVE SATA ACCESS: 4 KiB avg 2.00 ms (P99 1.25 ms · 12000 IOPS)."},
        {SeekDiskKind::sata, 9, "NORMAL MECHANICAL HDD SEEK: 4 KiB avg 9.0 ms (P99 1.2 ms) — healthy platter/head "
                                "seek timing."},
        {SeekDiskKind::sata, 40, "HIGH SEEK LATENCY / HEAD RETRY RISK: 4 KiB avg 40.0 ms (P99 1.2 ms) — slow actuator "
                                 "seek or a retrying drive."},
        {SeekDiskKind::diskImage, 2, "RESPONSIVE DISK IMAGE ACCESS: 4 KiB avg 2.00 ms (P99 1.25 ms · 12000 IOPS)."},
        {SeekDiskKind::diskImage, 40, "HIGH DISK IMAGE LATENCY: 4 KiB avg 40.0 ms (P99 1.2 ms) — the disk that holds "
                                      "the image file is slow or busy."},
        {SeekDiskKind::unknown, 0.4, "ULTRA-FAST RANDOM ACCESS: 4 KiB avg 0.40 ms (P99 1.25 ms · 12000 IOPS)."},
        {SeekDiskKind::unknown, 2, "RESPONSIVE RANDOM ACCESS: 4 KiB avg 2.00 ms (P99 1.25 ms · 12000 IOPS)."},
        {SeekDiskKind::unknown, 40, "HIGH RANDOM-ACCESS LATENCY: 4 KiB avg 40.0 ms (P99 1.2 ms) — a slow, busy or "
                                    "retrying disk."},
    };
    for (const auto& c : cases) {
        const auto result = seekResult({tier(4096, "4 KiB", c.avg, 1.25, 12000)});
        EXPECT_EQ(result.verdictEN(c.disk), c.en) << static_cast<int>(c.disk) << " " << c.avg;
        if (c.disk == SeekDiskKind::usb) continue;
        // The exact comparison above covers English only, so the Turkish sentence is searched too;
        // KÖPRÜ is Turkish for bridge.
        for (const auto& verdict : {result.verdictEN(c.disk), result.verdictTR(c.disk)}) {
            EXPECT_EQ(verdict.find("USB"), std::string::npos) << verdict;
            EXPECT_EQ(verdict.find("BRIDGE"), std::string::npos) << verdict;
            EXPECT_EQ(verdict.find("KÖPRÜ"), std::string::npos) << verdict;
        }
    }
    EXPECT_EQ(seekResult({tier(4096, "4 KiB", 2, 3.5, 500)}).verdictTR(SeekDiskKind::virtualDisk),
              "HIZLI SANAL DİSK ERİŞİMİ: 4 KiB ort. 2.00 ms (P99 3.50 ms · 500 IOPS).");
    // Called without a kind, the verdict uses the wording for an unknown disk.
    EXPECT_EQ(seekResult({tier(4096, "4 KiB", 2, 3.5, 500)}).verdictEN(),
              "RESPONSIVE RANDOM ACCESS: 4 KiB avg 2.00 ms (P99 3.50 ms · 500 IOPS).");
}

TEST(RandomSeekProfileResult, JudgesTheFourKiBTierElseTheFirst) {
    // The 4 KiB tier stands second, so it has to be found by its block size and not by its place.
    const auto mixed = seekResult({tier(65536, "64 KiB", 9, 20, 100), tier(4096, "4 KiB", 0.1, 0.2, 9000)});
    EXPECT_EQ(mixed.tier4K()->blockSizeBytes, 4096);

    const auto noFourK = seekResult({tier(65536, "64 KiB", 9, 20, 100), tier(1048576, "1 MiB", 40, 80, 20)});
    EXPECT_EQ(noFourK.tier4K()->blockSizeBytes, 65536);
    // The class follows from the first tier's 9 ms; the 40 ms of the second would have given the
    // high latency verdict.
    EXPECT_EQ(noFourK.verdictEN(SeekDiskKind::usb),
              "NORMAL MECHANICAL HDD SEEK: 4 KiB avg 9.0 ms (P99 20.0 ms) — healthy platter/head seek timing.");

    const auto empty = seekResult({});
    // With no tiers there is nothing to judge, and the verdict only says that the run is complete.
    EXPECT_EQ(empty.tier4K(), std::nullopt);
    EXPECT_EQ(empty.verdictEN(), "Random seek profile complete.");
    EXPECT_EQ(empty.verdictTR(), "Rastgele erişim profili tamamlandı.");
}

TEST(RandomSeekProfileResult, CancellationThenReadErrorsComeBeforeLatency) {
    // An average of 0.1 ms would earn the fastest verdict by itself, so each sentence below shows
    // that an earlier rule took over. The error count stays at 1 when cancellation is set, which
    // settles the order between those two.
    auto r = seekResult({tier(4096, "4 KiB", 0.1, 0.2, 9000)});
    r.readErrors = 1;
    EXPECT_EQ(r.verdictEN(),
              "READ ERRORS DURING RANDOM SEEK: 1 uncached random read(s) failed — inspect drive health immediately!");
    EXPECT_EQ(r.verdictTR(),
              "RASTGELE ERİŞİMDE OKUMA HATASI: 1 önbelleksiz okuma başarısız oldu — diski hemen inceleyin!");
    r.wasCancelled = true;
    EXPECT_EQ(r.verdictEN(), "Random access & seek profiler stopped by user.");
    EXPECT_EQ(r.verdictTR(), "Rastgele erişim ve arama testi kullanıcı tarafından durduruldu.");
}

TEST(ProfilerRecords, CreationClamps) {
    // A fraction of 1.7 is cut to 1 and negative amounts become 0, but a total of 0 is raised to
    // 1, which keeps a division by it defined.
    const drevon::SustainedCacheProfileProgress high(1.7, -5, 0, -2, std::nullopt, "Writing", "Yazılıyor");
    EXPECT_EQ(high.fraction, 1);
    EXPECT_EQ(high.writtenMB, 0);
    EXPECT_EQ(high.totalMB, 1);
    EXPECT_EQ(high.currentMBps, 0);
    EXPECT_EQ(drevon::SustainedCacheProfileProgress(-0.2, 5, 10, 1, 40, "", "").fraction, 0);

    // NaN has no place in an order, so it needs its own rule and becomes 0. Not every number is
    // clamped: the completed count keeps its -3.
    const drevon::RandomSeekProfileProgress seek(kNaN, "", "", -3, 0, -1);
    EXPECT_EQ(seek.fraction, 0);
    EXPECT_EQ(seek.completedSamples, -3);
    EXPECT_EQ(seek.totalSamples, 1);
    EXPECT_EQ(seek.currentLatencyMs, 0);

    const drevon::SeekScatterPoint point(3, 1.2, -3, "4 KiB");
    EXPECT_EQ(point.offsetFraction, 1);
    EXPECT_EQ(point.latencyMs, 0);

    const drevon::SustainedWriteSample sample(-1, -20, -5);
    EXPECT_EQ(sample.offsetMB, 0);
    EXPECT_EQ(sample.throughputMBps, 0);
    // Below zero is a real temperature in Celsius, so unlike the offset and the throughput it is
    // kept.
    EXPECT_EQ(sample.temperatureCelsius, -5);
}

TEST(ProfilerRecords, JsonRoundTripsWithoutClampingOnRead) {
    auto sustained = sustainedResult();
    sustained.tempPeakCelsius.reset();
    auto json = host::parseJson(host::encodeJson(sustained));
    EXPECT_FALSE(json.contains("tempPeakCelsius"));
    // The verdict is worked out from the other fields when asked for, so it is not stored with
    // them.
    EXPECT_FALSE(json.contains("verdictEN"));
    EXPECT_EQ(host::decodeJson<SustainedCacheProfileResult>(json.dump()), sustained);
    json["samples"][0]["throughputMBps"] = -7.5;
    EXPECT_EQ(host::decodeJson<SustainedCacheProfileResult>(json.dump()).samples[0].throughputMBps, -7.5);
    // A missing flag is an error, whereas the missing peak temperature above was accepted, since
    // that field is optional.
    json.erase("wasCancelled");
    EXPECT_THROW(host::decodeJson<SustainedCacheProfileResult>(json.dump()), host::JsonDecodeError);

    const auto seek = seekResult({tier(4096, "4 KiB", 0.1, 0.2, 9000)});
    auto seekJson = host::parseJson(host::encodeJson(seek));
    EXPECT_EQ(host::decodeJson<RandomSeekProfileResult>(seekJson.dump()), seek);
    // The point's constructor would have cut 1.5 to 1; decoding keeps what was stored.
    seekJson["scatterPoints"][0]["offsetFraction"] = 1.5;
    EXPECT_EQ(host::decodeJson<RandomSeekProfileResult>(seekJson.dump()).scatterPoints[0].offsetFraction, 1.5);
    seekJson["tiers"][0].erase("iops");
    EXPECT_THROW(host::decodeJson<RandomSeekProfileResult>(seekJson.dump()), host::JsonDecodeError);
}

TEST(FleetHealthGateStatus, RawValuesAreTheGateExitStatuses) {
    using drevon::FleetHealthGateStatus;
    // The order of the rows matters, because the loop below uses the raw value as the index into
    // this table.
    const std::pair<FleetHealthGateStatus, const char*> cases[] = {
        {FleetHealthGateStatus::healthy, "OK"},
        {FleetHealthGateStatus::warning, "WARNING"},
        {FleetHealthGateStatus::critical, "CRITICAL"},
    };
    for (std::int32_t raw = 0; raw < 3; ++raw) {
        const auto [status, label] = cases[raw];
        EXPECT_EQ(drevon::rawValue(status), raw);
        EXPECT_EQ(drevon::fromRawValue(host::Tag<FleetHealthGateStatus>{}, raw), status);
        EXPECT_EQ(drevon::label(status), label);
        EXPECT_EQ(host::encodeJson(status, host::JsonStyle::compact), std::to_string(raw));
    }
    // 3 and -1 lie just outside either end. The conversion answers with an empty optional, while
    // the JSON decoder throws for the same 3.
    EXPECT_EQ(drevon::fromRawValue(host::Tag<FleetHealthGateStatus>{}, 3), std::nullopt);
    EXPECT_EQ(drevon::fromRawValue(host::Tag<FleetHealthGateStatus>{}, -1), std::nullopt);
    EXPECT_THROW(host::decodeJson<FleetHealthGateStatus>("3"), host::JsonDecodeError);
}

}  // namespace
