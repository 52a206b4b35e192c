#include <gtest/gtest.h>

#include <system_error>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "DrevonCore/Engine/SustainedCacheProfiler.hpp"
#include "DrevonCore/Models/SustainedWriteLevels.hpp"
#include "FakeVolumeInfo.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "Support/ProcessIoCalls.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using drevon::NVMeExtendedTelemetry;
using drevon::ProfilerError;
using drevon::SustainedCacheProfiler;
using drevon::SustainedCacheProfileProgress;
using drevon::SustainedWriteSample;
using testsupport::FakeVolumeInfo;

const auto never = [] { return false; };

std::vector<SustainedWriteSample> samplesOf(const std::vector<double>& speeds, double chunkMB = 16) {
    std::vector<SustainedWriteSample> samples;
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        samples.emplace_back(static_cast<double>(i + 1) * chunkMB, speeds[i], std::nullopt);
    }
    return samples;
}

// `fast` chunks at 1000 MB/s, then `slow` at half that.
std::vector<double> fastThenHalf(std::size_t fast, std::size_t slow) {
    std::vector<double> speeds(fast, 1000);
    speeds.insert(speeds.end(), slow, 500);
    return speeds;
}

NVMeExtendedTelemetry nvme(std::string bsdName, std::int64_t celsius) {
    NVMeExtendedTelemetry record;
    record.bsdName = std::move(bsdName);
    record.compositeTempCelsius = celsius;
    return record;
}

// Another drive first, so a profiler that takes any record would read 99 °C.
drevon::NVMeTelemetrySource warmingDisk4(int& reads) {
    return [&reads] {
        ++reads;
        return std::vector{nvme("disk2", 99), nvme("disk4", 40 + reads)};
    };
}

bool hasScratchFile(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".drevon-slc-profile-")) return true;
    }
    return false;
}

ProfilerError expectProfilerError(const std::function<void()>& run) {
    try {
        run();
    } catch (const ProfilerError& error) {
        return error;
    }
    ADD_FAILURE() << "no ProfilerError";
    return {"", 0, ""};
}

TEST(SustainedCacheProfiler, AnalysisFindsBurstTailDropAndCliff) {
    struct Case {
        const char* name;
        std::vector<double> speeds;
        double burst, tail, drop;
        std::optional<double> cliff;
    };
    const Case cases[] = {
        {"cliff after the cache", {1000, 1000, 1000, 1000, 1000, 300, 300, 300, 300, 300}, 1000, 300, 70, 96},
        {"one slow sample is no cliff", {1000, 1000, 500, 1000, 1000, 300, 300, 300, 300, 300}, 1000, 300, 70, 96},
        {"four samples: window of one, too short to tell", {1000, 800, 600, 200}, 1000, 200, 80, std::nullopt},
        {"a drop short of a cliff records no offset",
         {1000, 1000, 1000, 1000, 1000, 1000, 600, 700, 720, 720}, 1000, 720, 28, std::nullopt},
        {"steady drive", {900, 880, 910, 890, 900}, 900, 900, 0, std::nullopt},
        {"small drop: no cliff scan", {1000, 1000, 1000, 1000, 1000, 800, 800, 600, 800, 800}, 1000, 800, 20,
         std::nullopt},
        {"burst not above 1 MB/s", {1, 0.5, 0.2, 0.1, 0.1}, 1, 0.1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = SustainedCacheProfiler::analyzeSamples("Fast", 160, samplesOf(c.speeds), std::nullopt,
                                                                   std::nullopt, 2, false);
        EXPECT_DOUBLE_EQ(result.peakBurstMBps, c.burst);
        EXPECT_DOUBLE_EQ(result.sustainedTailMBps, c.tail);
        EXPECT_NEAR(result.dropPercent, c.drop, 1e-9);
        EXPECT_EQ(result.cacheCliffOffsetMB, c.cliff);
        EXPECT_EQ(result.hasCacheCliff(), c.cliff.has_value());
        EXPECT_EQ(result.verdictEN().starts_with("SLC CACHE CLIFF"), c.cliff.has_value());
        EXPECT_FALSE(result.throttlingDetected);
    }

    const auto none = SustainedCacheProfiler::analyzeSamples("Fast", 0, {}, 40, 41, 0.01, true);
    EXPECT_EQ(none.peakBurstMBps, 0);
    EXPECT_EQ(none.tempPeakCelsius, 41);
    EXPECT_TRUE(none.wasCancelled);
}

// A cliff is a fall held from one chunk to the end of the run below everything of its kind before it, flushed
// chunks against flushed ones: one slow chunk beside flushes that kept their speed is none, and neither is a fall
// from one fast chunk at the start. Chunks that swing or sink without such a fall are no cliff, however far.
TEST(SustainedCacheProfiler, ACliffIsADropHeldToTheEnd) {
    enum class Kind { cliff, steady };
    struct Case {
        const char* name;
        std::vector<double> speeds;
        Kind kind;
        std::optional<double> at;  // the cliff
    };
    const Case cases[] = {
        {"the last chunk drops", {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 200}, Kind::steady, {}},
        {"a lasting drop", {1000, 1000, 1000, 1000, 1000, 300, 320, 290, 310, 300}, Kind::cliff, 96},
        {"a lasting drop, flushes in it", {1000, 1000, 1000, 500, 1000, 300, 300, 150, 300, 200}, Kind::cliff, 96},
        // No write after a full cache is faster than the drive's own speed: a chunk back at the burst's speed says
        // the slow ones were the other work's.
        {"a fall with a chunk at the burst's speed in it", {1000, 1000, 1000, 1000, 1000, 300, 900, 300, 280, 310, 300},
         Kind::steady, {}},
        // A full cache writes no chunk at its burst's speed again, flushed or not.
        {"a fall the last chunk climbs out of",
         {1000, 1000, 1000, 1000, 1000, 1000, 1000, 300, 280, 290, 300, 310, 900}, Kind::steady, {}},
        // A cache of 32 MiB: two fast chunks are burst enough for a cliff's fall held to the end at a speed of its
        // own. Another writer starting on the disk after them sinks the speed no further than it swings, which
        // is no cliff (the shared-disk fixture has such runs).
        {"a small cache's deep fall", {1161, 1289, 33, 33, 34, 35, 33, 34, 35, 33}, Kind::cliff, 48},
        {"a cliff's fall after two fast chunks", {1000, 1000, 560, 300, 560, 560, 560, 300, 560, 300}, Kind::cliff,
         48},
        {"a fall after two fast chunks that swings as far", {1000, 1000, 620, 300, 350, 600, 330, 300, 610, 300},
         Kind::steady, {}},
        // Three fast chunks are a burst at any size: a cache of 48 MiB falling by half in a run of 512 MiB.
        {"a cache of 48 MiB in 512", fastThenHalf(3, 29), Kind::cliff, 64},
        // 160 MiB: one slow chunk after the flush of the eighth, then the closing flush. One slow chunk is no fall,
        // wherever it lands: a rule that took it for one flipped run after run as the slow chunk came and went.
        {"one slow chunk and a flush at the end", {1000, 1000, 1000, 500, 1000, 1000, 1000, 500, 300, 500},
         Kind::steady, {}},
        // A cache that ran full three quarters into the run: one chunk that paid no flush and the closing flush
        // are left, and both fell below everything of their kind before them.
        {"the last two chunks drop", {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 300, 200}, Kind::cliff, 144},
        // 256 MiB of this machine's disk at load 10: one slow chunk before the closing flush.
        {"one slow chunk before the closing flush",
         {502, 515, 479, 300, 498, 510, 470, 310, 505, 490, 480, 290, 500, 461, 251, 200}, Kind::steady, {}},
        // Two slow chunks at the end while the flushes kept their speed: the other work's, not a full cache...
        {"two slow chunks and the flush between them", {1000, 1000, 1000, 500, 1000, 1000, 300, 500, 300, 500},
         Kind::steady, {}},
        {"two slow chunks at the end of 256 MiB",
         {1000, 1000, 1000, 500, 1000, 1000, 1000, 500, 1000, 1000, 1000, 500, 1000, 300, 300, 500}, Kind::steady,
         {}},
        // ... and where the flushes fell with them, a cliff.
        {"two slow chunks and slow flushes", {1000, 1000, 1000, 500, 1000, 1000, 300, 150, 300, 150}, Kind::cliff,
         112},
        // The size that first message names, on a drive whose speed does fall there.
        {"a drop at 144 MiB of 192", {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 300, 300, 300, 300},
         Kind::cliff, 144},
        {"a slow chunk at the end of a busy run", {1000, 400, 1000, 500, 450, 1000, 1000, 500, 300, 500},
         Kind::steady, {}},
        {"a dip that recovers", {1000, 1000, 1000, 1000, 300, 300, 300, 1000, 1000, 1000, 1000, 1000}, Kind::steady,
         {}},
        {"a dip that recovers, then the last chunk drops",
         {1000, 1000, 1000, 1000, 300, 300, 300, 1000, 1000, 1000, 1000, 200}, Kind::steady, {}},
        {"a fall to the end no deeper than the swing before it",
         {1000, 400, 1000, 500, 400, 1000, 900, 500, 450, 420, 430, 400}, Kind::steady, {}},
        // 160 MiB on this machine's disk shared with seven builds: the closing flush made it a cliff. The chunks
        // that paid no flush ran at 146–254 MB/s, most of them at 152–216.
        {"a busy disk's flushes", {254, 174, 152, 39, 160, 216, 169, 89, 146, 63}, Kind::steady, {}},
        // Runs of this machine's disk at load 9 that the slowest and the fastest chunk alone called busy.
        {"one fast chunk", {446, 425, 615, 395, 483, 468, 453, 349, 395, 404, 451, 359, 458, 427, 426, 369},
         Kind::steady, {}},
        {"one slow chunk", {364, 236, 269, 209, 388, 266, 262, 287, 305, 236}, Kind::steady, {}},
        {"single chunks swing", {1400, 500, 1300, 450, 1500, 400, 1400, 500, 1350, 480, 1450, 420}, Kind::steady,
         {}},
        // A cache of one chunk: one fast chunk is burst enough for a fall held to the end, which starts in it.
        {"one fast chunk, then a steady speed", {2000, 600, 610, 590, 600, 620, 600, 590, 610, 600}, Kind::cliff, 16},
        {"every fourth chunk pays a flush", {1000, 1000, 1000, 500, 1000, 1000, 1000, 500, 1000, 1000, 1000, 500},
         Kind::steady, {}},
        // Runs of this machine's disk at load 10–16. Its speed sank by a cliff's drop in the last two chunks that
        // paid no flush, to no less than it had swung before: no lasting drop, and no fall (an older rule saw a
        // cliff at 224 MiB)...
        {"a shared disk's speed sinking no deeper than it swung",
         {347, 339, 383, 289, 343, 266, 223, 121, 303, 238, 298, 276, 266, 210, 211, 191}, Kind::steady, {}},
        // ... and fell below everything it held before, flushed chunks too, in the last two chunks of 160 MiB
        // that paid no flush: as a cache running full does, and told so.
        {"a disk falling below all it held", {581, 626, 466, 335, 575, 440, 139, 68, 128, 60}, Kind::cliff, 112},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = SustainedCacheProfiler::analyzeSamples("Fast", 16 * std::ssize(c.speeds),
                                                                   samplesOf(c.speeds), {}, {}, 2, false);
        const auto verdict = result.verdictEN();
        EXPECT_EQ(result.cacheCliffOffsetMB, c.kind == Kind::cliff ? c.at : std::nullopt);
        EXPECT_EQ(result.hasCacheCliff(), c.kind == Kind::cliff);
        EXPECT_EQ(verdict.starts_with("SLC CACHE CLIFF"), c.kind == Kind::cliff) << verdict;
        EXPECT_EQ(verdict.starts_with("STEADY SUSTAINED WRITE"), c.kind == Kind::steady) << verdict;
    }
}

// Traces of a medium that writes its first N MiB at once and the rest at 64 MiB/s, beside a load (a flush costs
// about 50 ms): the cliff is where the cache ran full, whatever the shared disk did to the chunks before it, and
// where the fast phase itself slowed for a while, the cliff is the fall that reaches the tail's speed.
TEST(SustainedCacheProfiler, ACliffIsFoundWhateverTheDiskDidBeforeIt) {
    struct Case {
        const char* name;
        std::vector<double> speeds;
        double at;
    };
    const std::vector<double> slowTail{67, 67, 67, 55, 67, 67, 67, 55, 67, 67, 67, 55, 67, 67, 67, 55};
    const auto join = [](std::vector<double> head, const std::vector<double>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {"200 MiB of 512, the second chunk slowed to 30 MB/s",
         join({340, 30, 340, 165, 340, 340, 340, 165, 340, 340, 340, 165, 112, 67, 67, 55}, slowTail), 208},
        {"120 MiB of 160, the second chunk slowed",
         {340, 30, 340, 165, 340, 340, 340, 83, 67, 55}, 128},
        {"128 MiB of 256 after a stall of half a second at the start",
         {29, 340, 340, 165, 340, 340, 340, 165, 67, 67, 67, 55, 67, 67, 67, 55}, 144},
        {"a cache of a chunk and a half", {340, 112, 67, 55, 67, 67, 67, 55, 67, 55}, 32},
        // Caches smaller than the first chunk ran full within it: it ran part fast, every chunk after it slow.
        {"a cache of 8 MiB on the medium the command's tests use", {31, 16, 16, 15, 16, 16, 16, 15, 16, 15}, 16},
        {"a cache of 12 MiB in 512", join({230}, std::vector<double>(31, 100)), 16},
        // A drive whose cache of a chunk and a half or two chunks falls by half or more, in runs of 160 and
        // 512 MiB. Where the second chunk, half fast, is no cliff's share above the tail, the cliff is placed where
        // the fall's first chunks would place it: within the first chunk when the second fell a cliff's share,
        // and at the end of the first slow chunk otherwise.
        {"a chunk and a half falling to half", {1000, 667, 500, 470, 510, 490, 500, 470, 505, 470}, 48},
        {"a chunk and a half falling to 40 %", {1000, 571, 400, 380, 410, 390, 400, 380, 405, 380}, 16},
        {"a chunk and a half falling to a fifth", {1000, 333, 200, 190, 205, 200, 195, 190, 200, 190}, 32},
        {"two chunks falling to half in 512", join({1000, 1000}, std::vector<double>(30, 500)), 48},
        {"a cache of one chunk", {340, 67, 67, 55, 67, 67, 67, 55, 67, 55}, 16},
        {"256 MiB of 512, the fast phase slowed to a third for 64 MiB",
         join({340, 340, 340, 165, 102, 102, 102, 50, 340, 340, 340, 165, 340, 340, 340, 165}, slowTail), 272},
        // A shared disk slowed the fast phase twice before the cache ran full in the seventh chunk.
        {"a fast phase that sank in steps", {837, 497, 496, 533, 206, 201, 34, 30, 34, 34, 34, 30, 34, 34, 34, 30},
         112},
        // Runs of the command on such a medium beside this checkout's build: a cache of 24 MiB whose first chunk
        // paid for setting the file up (its second chunk no faster than the tail by a cliff's share, so the cliff
        // is placed within the first), and one of 192 MiB whose fast phase the medium held at 160 MiB/s from
        // 48 MiB on.
        {"a cache of 24 MiB, the first chunk slow", {133, 70, 46, 44, 51, 45, 48, 50, 50, 50}, 16},
        {"a cache of 192 MiB of 256 held from 48 MiB",
         {230, 274, 371, 66, 96, 94, 97, 92, 91, 98, 88, 81, 48, 51, 49, 49}, 208},
        // A cache of one chunk and a byte, and two caches: the second, slower step is the fall to the tail.
        {"a cache of a chunk and a byte", {340, 67, 67, 55, 67, 67, 67, 55, 67, 55}, 16},
        {"two steps", join({340, 340, 340, 165, 340, 340, 170, 90, 170, 170, 170, 90}, slowTail), 208},
        {"two steps, the second a chunk later",
         join({340, 340, 340, 165, 340, 340, 170, 90, 170, 170, 170, 90, 170, 67, 67, 55}, slowTail), 224},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = SustainedCacheProfiler::analyzeSamples("Medium", 16 * std::ssize(c.speeds),
                                                                   samplesOf(c.speeds), {}, {}, 2, false);
        EXPECT_EQ(result.cacheCliffOffsetMB, c.at);
        EXPECT_TRUE(result.verdictEN().starts_with("SLC CACHE CLIFF")) << result.verdictEN();
    }
}

// Disks with no cache, as they write beside other work: whatever their first chunk, their dips or their drift,
// no fall lasts to the end below the speed they held.
TEST(SustainedCacheProfiler, ADiskWithoutACacheIsSteady) {
    struct Case {
        const char* name;
        std::vector<double> speeds;
    };
    // `n` chunks of a disk writing `mbps` that pays every fourth chunk's flush, from `factor` times that speed at
    // the first chunk to `factor` times it at the last.
    const auto drifting = [](std::size_t n, double mbps, double first, double last) {
        std::vector<double> speeds;
        for (std::size_t k = 0; k < n; ++k) {
            const double at = first + (last - first) * static_cast<double>(k) / static_cast<double>(n - 1);
            speeds.push_back(mbps * at * ((k + 1) % 4 == 0 || k + 1 == n ? 0.6 : 1));
        }
        return speeds;
    };
    auto buffered = drifting(32, 20, 1, 1);
    buffered[0] = 26.7;  // a stick whose own buffer takes its first 4 MiB at once
    auto stalled = drifting(10, 300, 1, 1);
    stalled[0] = 29;  // half a second's stall in the first chunk
    auto dips = drifting(32, 300, 1, 1);
    for (std::size_t k = 2; k < dips.size(); k += 4) dips[k] = 90;  // another writer's flush every fourth chunk
    const Case cases[] = {
        {"a stick whose buffer took the first 4 MiB", buffered},
        {"a disk that speeds up", drifting(32, 300, 0.6, 1)},
        {"a speed sagging by 40 % over 512 MiB", drifting(32, 300, 1, 0.6)},
        {"a speed sagging by 40 % over 160 MiB", drifting(10, 300, 1, 0.6)},
        {"a stall in the first chunk", stalled},
        {"dips every fourth chunk between the flushes", dips},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = SustainedCacheProfiler::analyzeSamples("Disk", 16 * std::ssize(c.speeds),
                                                                   samplesOf(c.speeds), {}, {}, 2, false);
        EXPECT_FALSE(result.cacheCliffOffsetMB);
        EXPECT_TRUE(result.verdictEN().starts_with("STEADY SUSTAINED WRITE")) << result.verdictEN();
        EXPECT_TRUE(result.verdictTR().starts_with("STABİL SÜRDÜRÜLEBİLİR YAZMA")) << result.verdictTR();
    }
}

// A cache that ran full within the first fifth of the run leaves the burst the chunks before its fall: the first
// chunk alone for one smaller than a chunk, which a window reaching into the slow chunks would hide.
TEST(SustainedCacheProfiler, TheBurstEndsWhereTheCacheRanFull) {
    std::vector<double> subChunk(32, 100);
    subChunk[0] = 230;
    const auto small = SustainedCacheProfiler::analyzeSamples("Stick", 512, samplesOf(subChunk), {}, {}, 9, false);
    EXPECT_DOUBLE_EQ(small.peakBurstMBps, 230);
    EXPECT_DOUBLE_EQ(small.sustainedTailMBps, 100);
    EXPECT_EQ(small.verdictEN(),
              "SLC CACHE CLIFF AT ~16 MiB: Write speed dropped 57% (230 → 100 MB/s) after burst buffer saturated.");
    EXPECT_EQ(small.verdictTR(),
              "~16 MiB'DE SLC ÖNBELLEK DÜŞÜŞÜ: Hızlı tampon dolunca yazma hızı %57 düştü (230 → 100 MB/s).");

    const auto threeChunks =
        SustainedCacheProfiler::analyzeSamples("Stick", 512, samplesOf(fastThenHalf(3, 29)), {}, {}, 9, false);
    EXPECT_DOUBLE_EQ(threeChunks.peakBurstMBps, 1000);
    EXPECT_NEAR(threeChunks.dropPercent, 50, 1e-9);
    EXPECT_EQ(threeChunks.cacheCliffOffsetMB, 64);
}

// A cache of half a chunk makes the first chunk at most twice as fast as the rest, less where the machine was busy:
// its pieces show the cache running full within it, where the chunks after it stayed down at a speed of their own.
TEST(SustainedCacheProfiler, TheFirstChunksPiecesShowACacheSmallerThanIt) {
    struct Case {
        const char* name;
        drevon::FirstChunkPieces pieces;
        std::vector<double> speeds;
        bool ranFull;
    };
    const std::vector<double> commandsMedium{22, 16, 16, 15, 16, 16, 16, 15, 16, 15};
    const Case cases[] = {
        {"half a chunk on the command's medium, beside a load", {{50, 48, 16}, 16}, commandsMedium, true},
        {"the first chunk closing as fast as it opened", {{50, 50, 45}, 40}, commandsMedium, false},
        {"a later chunk back at the opening's speed", {{50, 50, 16}, 16}, {22, 16, 16, 15, 40, 16, 16, 15, 16, 15}, false},
        {"a drive without a cache", {{300, 280, 290}, 290}, {290, 280, 300, 250, 290, 295, 285, 250, 290, 250}, false},
        // An opening piece that ran while the disk's other writer paused: the chunks after it swing as far as
        // they sit below it.
        {"a shared disk's fast opening piece", {{500, 480, 250}, 200}, {260, 300, 180, 150, 320, 200, 310, 160, 190, 150}, false},
        // A stick whose own buffer of 2 or 4 MiB took the first piece at once, and no more.
        {"a buffer of one piece", {{400, 20, 20}, 20}, {26.7, 20, 20, 12, 20, 20, 20, 12, 20, 12}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drevon::ranFullWithinFirstChunk(samplesOf(c.speeds), c.pieces), c.ranFull);
    }
}

// Three profiles in a row of one disk shared with other workers' builds, which the rule before judged one way and
// then another (a slow chunk or two, speeds that swung, a fast chunk among slow ones at the end): each three now
// give one verdict.
TEST(SustainedCacheProfiler, ASharedDiskGivesOneVerdictRunAfterRun) {
    const auto kindOf = [](drevon::SustainedWriteVerdict verdict) -> std::string {
        switch (verdict) {
            case drevon::SustainedWriteVerdict::stopped: return "stopped";
            case drevon::SustainedWriteVerdict::tooShort: return "too-short";
            case drevon::SustainedWriteVerdict::thermal: return "thermal";
            case drevon::SustainedWriteVerdict::cliff: return "cliff";
            case drevon::SustainedWriteVerdict::steady: break;
        }
        return "steady";
    };
    std::ifstream in(fs::path(buildpaths::fixturesDir) / "cache-cliff" / "shared-disk-triples.txt");
    ASSERT_TRUE(in);
    std::size_t runs = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('#')) continue;
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        std::vector<double> speeds;
        for (std::string speed; std::getline(fields >> std::ws, speed, ',');) speeds.push_back(std::stod(speed));
        const auto result = SustainedCacheProfiler::analyzeSamples("Shared", 16 * std::ssize(speeds),
                                                                   samplesOf(speeds), {}, {}, 2, false);
        EXPECT_EQ(kindOf(result.verdict()), kind) << line << "\n" << result.verdictEN();
        ++runs;
    }
    EXPECT_EQ(runs, 60u);
}

TEST(SustainedCacheProfiler, WindowIsAFifthOfTheSamples) {
    std::vector<double> speeds(32, 500);
    for (int i = 0; i < 6; ++i) speeds[static_cast<std::size_t>(i)] = 1200;  // burst window: samples 0–5
    speeds[6] = 100;                                                          // outside both windows
    for (int i = 26; i < 32; ++i) speeds[static_cast<std::size_t>(i)] = 300;  // tail window: 26–31
    const auto result = SustainedCacheProfiler::analyzeSamples("Fast", 512, samplesOf(speeds), {}, {}, 1, false);
    EXPECT_DOUBLE_EQ(result.peakBurstMBps, 1200);
    EXPECT_DOUBLE_EQ(result.sustainedTailMBps, 300);
}

TEST(SustainedCacheProfiler, ThrottlingNeedsHeatOrARiseWithADeepDrop) {
    struct Case {
        std::optional<std::int64_t> start, peak;
        double tail;  // burst is 1000
        bool throttling;
    };
    const Case cases[] = {
        {45, 58, 600, true},   // rise 13, drop 40
        {45, 66, 700, true},   // hot, drop 30
        {45, 66, 800, false},  // drop 20 sets no flag
        {45, 56, 600, false},  // rise 11
        {std::nullopt, 70, 700, true},
        {std::nullopt, 64, 700, false},
        {45, std::nullopt, 100, false},
    };
    for (const auto& c : cases) {
        const auto result = SustainedCacheProfiler::analyzeSamples(
            "Fast", 160, samplesOf({1000, 1000, c.tail, c.tail, c.tail, c.tail, c.tail, c.tail, c.tail, c.tail}),
            c.start, c.peak, 1, false);
        EXPECT_EQ(result.throttlingDetected, c.throttling)
            << c.start.value_or(-1) << " " << c.peak.value_or(-1) << " " << c.tail;
    }
}

// 64 MiB in 16 MiB chunks: the last of four chunks pays the closing flush and is the whole tail window, so
// every such run would show a cliff at its very end.
TEST(SustainedCacheProfiler, ARunTooShortToTellSaysSoInsteadOfACliff) {
    const auto result = SustainedCacheProfiler::analyzeSamples("Fast", 64, samplesOf({1000, 1000, 1000, 300}), 45,
                                                               70, 1, false);
    EXPECT_NEAR(result.dropPercent, 70, 1e-9);
    EXPECT_FALSE(result.cacheCliffOffsetMB);
    EXPECT_FALSE(result.throttlingDetected);
    EXPECT_TRUE(result.isTooShortToTell());
    EXPECT_EQ(result.verdictEN(), "TOO SHORT TO TELL: 64 MiB in 4 chunks cannot show an SLC cache cliff, as the last "
                                  "chunk also carries the closing flush. Profile at least 160 MiB.");
    EXPECT_TRUE(result.verdictTR().starts_with("KARAR İÇİN ÇOK KISA: 64 MiB (4 parça)"));

    // Ten samples are enough: the same fall is then a cliff.
    const auto longer = SustainedCacheProfiler::analyzeSamples(
        "Fast", 160, samplesOf({1000, 1000, 1000, 1000, 1000, 300, 300, 300, 300, 300}), {}, {}, 1, false);
    EXPECT_FALSE(longer.isTooShortToTell());
    EXPECT_TRUE(longer.verdictEN().starts_with("SLC CACHE CLIFF AT ~96 MiB"));
}

TEST(SustainedCacheProfiler, WritesWholeChunksAndFollowsOnlyTheTestedDrive) {
    testsupport::TempDir target;
    int reads = 0;
    SustainedCacheProfiler profiler(warmingDisk4(reads), FakeVolumeInfo::withFreeMiB(4096));
    std::vector<SustainedCacheProfileProgress> reports;
    const auto result = profiler.runProfile(target.path(), "Fast", "disk4", 100, 16, never,
                                            [&](const auto& p) { reports.push_back(p); });
    ASSERT_EQ(result.samples.size(), 6u);
    EXPECT_EQ(result.totalMB, 96);
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(reports[2].totalMB, 96);
    EXPECT_EQ(reports[2].phaseEN, "Streaming uncached O_DIRECT writes: 48 / 96 MiB\u2026");
    EXPECT_EQ(result.samples[5].offsetMB, 96);
    // Readings before the run and after chunks 1, 4 and 6 (the last); others carry the running peak.
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(result.tempStartCelsius, 41);
    EXPECT_EQ(result.samples[0].temperatureCelsius, 42);
    EXPECT_EQ(result.samples[1].temperatureCelsius, 42);
    EXPECT_EQ(result.samples[3].temperatureCelsius, 43);
    EXPECT_EQ(result.samples[5].temperatureCelsius, 44);
    EXPECT_EQ(result.tempPeakCelsius, 44);
    EXPECT_FALSE(hasScratchFile(target.path()));

    for (const auto& disk : {std::optional<std::string>{}, std::optional<std::string>{"disk9"}}) {
        const auto cold = profiler.runProfile(target.path(), "Fast", disk, 64, 32, never, nullptr);
        EXPECT_EQ(cold.samples.size(), 2u);  // chunk 100 → 32 MiB
        EXPECT_EQ(cold.tempStartCelsius, std::nullopt);
        EXPECT_EQ(cold.tempPeakCelsius, std::nullopt);
        EXPECT_EQ(cold.samples[0].temperatureCelsius, std::nullopt);
    }
    const auto small = profiler.runProfile(target.path(), "Fast", std::nullopt, 10, 1, never, nullptr);
    EXPECT_EQ(small.samples.size(), 16u);  // 64 MiB in 4 MiB chunks
}

TEST(SustainedCacheProfiler, EveryTimedChunkIsOneWriteWithoutAPreRead) {
    testsupport::TempDir target;
    SustainedCacheProfiler profiler([] { return std::vector<NVMeExtendedTelemetry>{}; },
                                    FakeVolumeInfo::withFreeMiB(4096));
    const auto before = testsupport::processIoCalls();
    const auto result = profiler.runProfile(target.path(), "Fast", std::nullopt, 64, 4, never, nullptr);
    const auto after = testsupport::processIoCalls();
    ASSERT_EQ(result.samples.size(), 16u);
    // The run's own bookkeeping (scratch clean-up, logging) makes a few calls of its own, and the first chunk goes
    // down in four timed pieces; every chunk split into several writes would double the writes, and a write from
    // unaligned memory first reads the blocks it covers back: one read per chunk.
    EXPECT_GE(after.writes - before.writes, 16u);
    EXPECT_LT(after.writes - before.writes, 32u);
    EXPECT_LT(after.reads - before.reads, 16u);
}

TEST(SustainedCacheProfiler, RefusesToFillTheVolume) {
    testsupport::TempDir target;
    struct Case {
        std::int64_t freeMiB, total;
        const char* text;
    };
    for (const auto& c : {Case{90, 100, "need 112 MiB, available 90 MiB"},
                          Case{4100, 10'000, "need 4112 MiB, available 4100 MiB"}}) {
        SustainedCacheProfiler profiler([] { return std::vector<NVMeExtendedTelemetry>{}; },
                                        FakeVolumeInfo::withFreeMiB(c.freeMiB));
        const auto error = expectProfilerError(
            [&] { profiler.runProfile(target.path(), "Fast", std::nullopt, c.total, 16, never, nullptr); });
        EXPECT_EQ(error.code(), ENOSPC);
        EXPECT_NE(error.localizedDescription().find(c.text), std::string::npos) << error.localizedDescription();
        EXPECT_TRUE(fs::is_empty(target.path()));
    }
}

TEST(SustainedCacheProfiler, ShortWriteIsContinuedUntilTheRealErrorAndCleanedUp) {
    testsupport::TempDir target;
    SustainedCacheProfiler profiler([] { return std::vector<NVMeExtendedTelemetry>{}; },
                                    FakeVolumeInfo::withFreeMiB(0));
    // A file-size limit of 20 MiB: the second chunk is written 4 MiB short, then refused with EFBIG.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 20 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto error = expectProfilerError(
        [&] { profiler.runProfile(target.path(), "Fast", std::nullopt, 64, 16, never, nullptr); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_EQ(error.code(), EFBIG);
    EXPECT_EQ(error.what(), fmt::format("Write stopped at 16 MiB ({}).", std::generic_category().message(EFBIG)));
    EXPECT_FALSE(hasScratchFile(target.path()));
}

TEST(SustainedCacheProfiler, CancelBeforeTheFirstChunkReturnsAnEmptyProfile) {
    testsupport::TempDir target;
    SustainedCacheProfiler profiler([] { return std::vector{nvme("disk4", 50)}; }, FakeVolumeInfo::withFreeMiB(4096));
    const auto result = profiler.runProfile(target.path(), "Fast", "disk4", 512, 16, [] { return true; }, nullptr);
    EXPECT_TRUE(result.wasCancelled);
    EXPECT_EQ(result.totalMB, 0);
    EXPECT_TRUE(result.samples.empty());
    EXPECT_EQ(result.peakBurstMBps, 0);
    EXPECT_EQ(result.tempStartCelsius, 50);
    EXPECT_FALSE(hasScratchFile(target.path()));
}

}  // namespace
