/*
 * Holds the tables and logic behind surface scan results: the names of scan modes and tiers,
 * latency classification, the scan summary with its figures, and the verdict text in English and
 * Turkish. Enum lookups index fixed tables, while parsing searches them or checks a range. A
 * summary is built from the scan's counts, samples and throughput curve, and its constructor works
 * out percentiles and zone speeds that were not supplied. The verdict methods first rank the
 * findings, and only a healthy result goes on to ask how much was read. JSON reading fills the
 * fields directly, so it does not go through the constructor's derivations.
 */
#include "DrevonCore/Models/SurfaceScanModels.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/SaturatingMath.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon {

namespace {

// One speed tier with its texts. The three texts share a type, so swapping two of them in a row
// still compiles.
struct SpeedTierRow {
    ScanSpeedTier tier;
    // The text fromRawValue matches exactly; the labels are not parsed here, so they can be
    // reworded without touching it.
    std::string_view raw;
    std::string_view labelEN;
    std::string_view labelTR;
};

// Row order matters because rowOf indexes by the enum's numeric value. A row out of place would
// give its neighbour's labels, while fromRawValue would still find the right tier.
constexpr SpeedTierRow kSpeedTiers[] = {
    {ScanSpeedTier::veryFast, "veryFast", "VERY FAST", "ÇOK HIZLI"},
    {ScanSpeedTier::fast, "fast", "FAST", "HIZLI"},
    {ScanSpeedTier::medium, "medium", "MEDIUM", "ORTA"},
    {ScanSpeedTier::slow, "slow", "SLOW", "YAVAŞ"},
    {ScanSpeedTier::ultraSlow, "ultraSlow", "ULTRA SLOW", "ULTRA YAVAŞ"},
};

// Everything fixed about a scan mode, kept in one row so that a new mode cannot get a title
// without also getting its flags. Rows are filled by position, so a new field in the middle shifts
// the texts after it.
struct ScanModeRow {
    SurfaceScanMode mode;
    std::string_view raw;
    ScanSpeedTier speedTier;
    // Decides whether progressFraction may measure progress in bytes as well as in cells.
    bool isDeepMode;
    // Decides whether a small read can weaken the verdict of a finished scan, and whether a
    // cancelled scan speaks of the folder or the drive.
    bool isFileBased;
    std::string_view titleEN;
    std::string_view titleTR;
    std::string_view subtitleEN;
    std::string_view subtitleTR;
    std::string_view durationEN;
    std::string_view durationTR;
};

// A new mode needs its row here at the enum's position and an entry in allCases, whose array size
// is part of its return type.
constexpr ScanModeRow kScanModes[] = {
    {SurfaceScanMode::volumeFiles, "volumeFiles", ScanSpeedTier::veryFast, false, true,
     "Very Fast · File Surface (256 Samples · Zero-Root)", "Çok Hızlı · Dosya Yüzeyi (256 Örnek · Sıfır-Root)",
     "Fast zero-root O_DIRECT sampling of 256 files on a mounted volume",
     "Root/ayırma gerekmeden 256 dosyayı O_DIRECT ile hızlıca örnekler", "~2–10 seconds", "~2–10 saniye"},
    {SurfaceScanMode::quickZones, "quickZones", ScanSpeedTier::fast, false, false, "Fast · Raw Zones (256 Zones)",
     "Hızlı · Ham Bölge Testi (256 Bölge)", "Samples 256 evenly distributed raw zones across the drive read-only",
     "Disk başından sonuna 256 eşit ham bölgeyi salt-okunur örnekler", "~5–15 seconds", "~5–15 saniye"},
    {SurfaceScanMode::randomSeek, "randomSeek", ScanSpeedTier::fast, false, false,
     "Fast · Random Seek & Access Time", "Hızlı · Rastgele Erişim & Arama Gecikmesi",
     "Probes random LBA offsets to measure seek stability and access latency",
     "Rastgele LBA noktalarında okuma gecikmesini ve kafa arama kararlılığını ölçer", "~5–20 seconds",
     "~5–20 saniye"},
    {SurfaceScanMode::butterflySeek, "butterflySeek", ScanSpeedTier::medium, false, false,
     "Medium · Butterfly Seek Stress (0%↔100%)", "Orta · Kelebek Kafa Stres Testi (0%↔100%)",
     "Alternates full-stroke seeks between outer and inner tracks (0%↔100%) to stress actuators & controller FTL",
     "Diskin en başı ile en sonu arasında (0%↔100%) tam strok kelebek sıçramalarıyla mekanik kafa/FTL stres testi "
     "yapar",
     "~15–45 seconds", "~15–45 saniye"},
    {SurfaceScanMode::deepVolumeFiles, "deepVolumeFiles", ScanSpeedTier::slow, true, true,
     "Slow · Deep File Scan (All Files Byte-by-Byte)", "Yavaş · Derin Dosya Taraması (Tüm Dosyalar)",
     "True zero-root deep read verification of EVERY local file byte-by-byte with O_DIRECT (no unmounting)",
     "Root/ayırma gerekmeden diskteki TÜM yerel dosyaları bayt-bayt O_DIRECT ile okur (gerçek derin tarama)",
     "Takes minutes (every local file)", "Dakikalar sürebilir (tüm dosyalar)"},
    {SurfaceScanMode::fullLinear, "fullLinear", ScanSpeedTier::ultraSlow, true, false,
     "Ultra Slow · Full Raw Sector Scan (0→100%)", "Ultra Yavaş · Tam Ham Sektör Taraması (0→100%)",
     "Exhaustive raw sector-by-sector sequential sweep across the entire drive to locate every bad block",
     "Tüm ham disk sektörlerini 0'dan %100'e kesintisiz bayt-bayt tarayarak her bozuk sektörü bulur",
     "30 min – 4+ hrs (every raw sector)", "30 dk – 4+ saat (tüm ham sektörler)"},
    {SurfaceScanMode::reverseLinear, "reverseLinear", ScanSpeedTier::ultraSlow, true, false,
     "Ultra Slow · Reverse Raw Sector Scan (100%→0%)", "Ultra Yavaş · Sondan Başa Ham Sektör (100%→0%)",
     "Scans every sector backwards from 100%→0% to assess tail media health when LBA 0 outer tracks are damaged",
     "Başlangıç sektörleri (LBA 0) hasarlı disklerde sondan başa tüm sektörleri tarayarak arka bölgenin "
     "sağlamlığını ölçer",
     "30 min – 4+ hrs (full reverse sweep)", "30 dk – 4+ saat (sondan başa tüm disk)"},
};

// Labels only: this tier's raw value is its number, so no text is stored for parsing.
struct LatencyTierRow {
    SurfaceLatencyTier tier;
    std::string_view labelEN;
    std::string_view labelTR;
};

// The ranges in these labels repeat the bounds coded in classifySurfaceLatency, so a change to one
// needs the same change in the other.
constexpr LatencyTierRow kLatencyTiers[] = {
    {SurfaceLatencyTier::untested, "Untested", "Taranmadı"},
    {SurfaceLatencyTier::excellent, "< 5 ms", "< 5 ms"},
    {SurfaceLatencyTier::good, "5–20 ms", "5–20 ms"},
    {SurfaceLatencyTier::slow, "20–100 ms", "20–100 ms"},
    {SurfaceLatencyTier::verySlow, "100–500 ms", "100–500 ms"},
    {SurfaceLatencyTier::criticalDelay, "> 500 ms", "> 500 ms"},
    {SurfaceLatencyTier::badBlock, "Bad Block", "Bozuk Sektör"},
};

// Every table lists its cases in declaration order, so a case indexes its row.
template <class Row, std::size_t N, class E>
const Row& rowOf(const Row (&rows)[N], E value) {
    // There is no bounds check: a value cast from an integer outside the enum would read past the
    // table. Integers must go through fromRawValue first.
    return rows[static_cast<std::size_t>(value)];
}

}  // namespace

// The views returned by these lookups point at string literals, so they stay valid for the whole
// run and callers need not copy them.
std::string_view rawValue(ScanSpeedTier tier) { return rowOf(kSpeedTiers, tier).raw; }
std::string_view labelEN(ScanSpeedTier tier) { return rowOf(kSpeedTiers, tier).labelEN; }
std::string_view labelTR(ScanSpeedTier tier) { return rowOf(kSpeedTiers, tier).labelTR; }

// The tag argument carries no data; it picks the overload, since functions cannot differ by return
// type alone.
std::optional<ScanSpeedTier> fromRawValue(host::Tag<ScanSpeedTier>, std::string_view raw) {
    for (const auto& row : kSpeedTiers) {
        // The comparison is exact, case included: "veryFast" matches, "VeryFast" does not and ends
        // in nullopt.
        if (row.raw == raw) return row.tier;
    }
    return std::nullopt;
}

// These accessors all read the mode's single row, so the titles, flags and speed tier of a mode
// cannot come from different entries.
std::string_view rawValue(SurfaceScanMode mode) { return rowOf(kScanModes, mode).raw; }
std::string_view titleEN(SurfaceScanMode mode) { return rowOf(kScanModes, mode).titleEN; }
std::string_view titleTR(SurfaceScanMode mode) { return rowOf(kScanModes, mode).titleTR; }
std::string_view subtitleEN(SurfaceScanMode mode) { return rowOf(kScanModes, mode).subtitleEN; }
std::string_view subtitleTR(SurfaceScanMode mode) { return rowOf(kScanModes, mode).subtitleTR; }
std::string_view estimatedDurationEN(SurfaceScanMode mode) { return rowOf(kScanModes, mode).durationEN; }
std::string_view estimatedDurationTR(SurfaceScanMode mode) { return rowOf(kScanModes, mode).durationTR; }
ScanSpeedTier speedTier(SurfaceScanMode mode) { return rowOf(kScanModes, mode).speedTier; }
bool isDeepMode(SurfaceScanMode mode) { return rowOf(kScanModes, mode).isDeepMode; }
bool isFileBased(SurfaceScanMode mode) { return rowOf(kScanModes, mode).isFileBased; }

// Searches by text rather than by position, so it returns the mode stored in the row. Unknown text
// gives nullopt instead of a fallback mode, leaving the choice to the caller.
std::optional<SurfaceScanMode> fromRawValue(host::Tag<SurfaceScanMode>, std::string_view raw) {
    for (const auto& row : kScanModes) {
        if (row.raw == raw) return row.mode;
    }
    return std::nullopt;
}

const std::array<SurfaceScanMode, 7>& allCases(host::Tag<SurfaceScanMode>) {
    // Static storage is required because the function returns a reference; a plain local array
    // would be gone by the time the caller looked at it.
    static constexpr std::array<SurfaceScanMode, 7> cases = {
        SurfaceScanMode::volumeFiles,     SurfaceScanMode::quickZones, SurfaceScanMode::randomSeek,
        SurfaceScanMode::butterflySeek,   SurfaceScanMode::deepVolumeFiles, SurfaceScanMode::fullLinear,
        SurfaceScanMode::reverseLinear};
    return cases;
}

// The number itself is the raw value, so reordering the enum would change the meaning of numbers
// already written out.
int rawValue(SurfaceLatencyTier tier) { return static_cast<int>(tier); }
std::string_view labelEN(SurfaceLatencyTier tier) { return rowOf(kLatencyTiers, tier).labelEN; }
std::string_view labelTR(SurfaceLatencyTier tier) { return rowOf(kLatencyTiers, tier).labelTR; }

// Turns a number back into a tier. The table's size sets the upper limit, so 0 to 6 are accepted,
// and -1 or 7 gives nullopt.
std::optional<SurfaceLatencyTier> fromRawValue(host::Tag<SurfaceLatencyTier>, int raw) {
    // This check must come before the cast: an out-of-range tier would later make rowOf index
    // outside kLatencyTiers.
    if (raw < 0 || raw >= static_cast<int>(std::size(kLatencyTiers))) return std::nullopt;
    return static_cast<SurfaceLatencyTier>(raw);
}

// Lists the tiers in the same order as kLatencyTiers, starting with untested, which
// classifySurfaceLatency does not return.
const std::array<SurfaceLatencyTier, 7>& allCases(host::Tag<SurfaceLatencyTier>) {
    static constexpr std::array<SurfaceLatencyTier, 7> cases = {
        SurfaceLatencyTier::untested, SurfaceLatencyTier::excellent,     SurfaceLatencyTier::good,
        SurfaceLatencyTier::slow,     SurfaceLatencyTier::verySlow,      SurfaceLatencyTier::criticalDelay,
        SurfaceLatencyTier::badBlock};
    return cases;
}

// Walks the bounds upwards and takes the first that fits, so the order of the tests matters. A
// value on a bound belongs to the slower tier: 4.9 ms is excellent, 5 ms is good, 20 ms is slow
// and 500 ms is criticalDelay.
SurfaceLatencyTier classifySurfaceLatency(double latencyMs, bool isReadError) {
    // An error outranks the time taken: a read that failed after 2 ms is a bad block, not an
    // excellent one.
    if (isReadError) return SurfaceLatencyTier::badBlock;
    if (latencyMs < 5) return SurfaceLatencyTier::excellent;
    if (latencyMs < 20) return SurfaceLatencyTier::good;
    if (latencyMs < 100) return SurfaceLatencyTier::slow;
    if (latencyMs < 500) return SurfaceLatencyTier::verySlow;
    // NaN also lands here, since every comparison with it is false.
    return SurfaceLatencyTier::criticalDelay;
}

namespace {

// Each record lists its members once; the same list writes and reads it, so the two cannot drift apart.
template <class Io, class Sample>
void sampleMembers(Io&& io, Sample& v) {
    // Serves both directions: the writer is used with a const sample, the reader with one it can
    // fill. The key strings are the stored format, so renaming one changes what saved samples must
    // contain.
    io("index", v.index)("byteOffset", v.byteOffset)("byteLength", v.byteLength)("latencyMs", v.latencyMs)(
        "throughputMBps", v.throughputMBps)("tier", v.tier)("errnoCode", v.errnoCode)("filePath", v.filePath)(
        "readRange", v.readRange)("unreadableRanges", v.unreadableRanges)("problemRange", v.problemRange);
}

}  // namespace

// The keys here are spelled once for writing and again in fromJson below, so the two lists must be
// changed together.
void toJson(host::Json& out, const SurfaceByteRange& v) {
    host::JsonObjectWriter{out}("offset", v.offset)("length", v.length);
}

void fromJson(const host::Json& in, SurfaceByteRange& v) {
    host::JsonObjectReader{in}("offset", v.offset)("length", v.length);
}

// Gives the most exact location known for a sample, trying the list of unreadable ranges, then the
// problem range, then the range read, and last the cell as a whole. The result is therefore never
// empty, and a caller can use the first entry without checking.
std::vector<SurfaceByteRange> SurfaceBlockSample::locatedRanges() const {
    // A list that is present but empty locates nothing, so it is passed over like an absent one.
    if (unreadableRanges && !unreadableRanges->empty()) return *unreadableRanges;
    if (problemRange) return {*problemRange};
    if (readRange) return {*readRange};
    // A negative length is raised to 0 before the cast; otherwise -1 would wrap to the largest
    // 64-bit value and the range would seem to cover everything after the offset.
    return {{byteOffset, static_cast<std::uint64_t>(std::max<std::int64_t>(byteLength, 0))}};
}

// Passing the writer or the reader is the only difference between these two functions; the member
// list is shared.
void toJson(host::Json& out, const SurfaceBlockSample& v) { sampleMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, SurfaceBlockSample& v) { sampleMembers(host::JsonObjectReader{in}, v); }

// Stores the scan's figures as given and fills in percentiles and zone speeds where they were left
// out. The counts are not checked against cellTiers or cellSamples, so the caller must keep them
// consistent. unreadableFolderCount and readWholeFolder are not parameters; code that knows them
// must set them after construction, and the verdict depends on the second.
SurfaceScanSummary::SurfaceScanSummary(
    std::string targetDisplayName, std::string targetPath, SurfaceScanMode mode, std::uint64_t totalBytes,
    std::uint64_t scannedBytes, std::int64_t totalCells, std::int64_t completedCells, double rangeStartPercent,
    double rangeEndPercent, std::vector<SurfaceLatencyTier> cellTiers, std::vector<SurfaceBlockSample> cellSamples,
    std::vector<double> throughputCurveMBps, std::int64_t excellentCount, std::int64_t goodCount,
    std::int64_t slowCount, std::int64_t verySlowCount, std::int64_t criticalDelayCount, std::int64_t badBlockCount,
    double minLatencyMs, double avgLatencyMs, double maxLatencyMs, std::optional<double> p50LatencyMs,
    std::optional<double> p95LatencyMs, std::optional<double> p99LatencyMs, std::optional<double> outerZoneAvgMBps,
    std::optional<double> innerZoneAvgMBps, double currentThroughputMBps, double avgThroughputMBps,
    double elapsedSeconds, std::optional<double> etaSeconds, std::vector<SurfaceBlockSample> problematicBlocks,
    std::int64_t scannedFilesCount, std::string currentItemLabel, bool isCompleted, bool wasCancelled,
    std::chrono::system_clock::time_point scannedAt)
    : targetDisplayName(std::move(targetDisplayName)),
      targetPath(std::move(targetPath)),
      mode(mode),
      totalBytes(totalBytes),
      scannedBytes(scannedBytes),
      totalCells(totalCells),
      completedCells(completedCells),
      rangeStartPercent(rangeStartPercent),
      rangeEndPercent(rangeEndPercent),
      cellTiers(std::move(cellTiers)),
      cellSamples(std::move(cellSamples)),
      throughputCurveMBps(std::move(throughputCurveMBps)),
      excellentCount(excellentCount),
      goodCount(goodCount),
      slowCount(slowCount),
      verySlowCount(verySlowCount),
      criticalDelayCount(criticalDelayCount),
      badBlockCount(badBlockCount),
      minLatencyMs(minLatencyMs),
      avgLatencyMs(avgLatencyMs),
      maxLatencyMs(maxLatencyMs),
      currentThroughputMBps(currentThroughputMBps),
      avgThroughputMBps(avgThroughputMBps),
      elapsedSeconds(elapsedSeconds),
      etaSeconds(etaSeconds),
      problematicBlocks(std::move(problematicBlocks)),
      scannedFilesCount(scannedFilesCount),
      currentItemLabel(std::move(currentItemLabel)),
      isCompleted(isCompleted),
      wasCancelled(wasCancelled),
      scannedAt(scannedAt) {
    // The three percentiles are taken only as a set. If one is missing, all are computed again
    // from the samples, so that figures from two sources are never mixed and p50 cannot end up
    // above p95 for that reason.
    if (p50LatencyMs && p95LatencyMs && p99LatencyMs) {
        // The parameters hide the members of the same name, so this-> is needed to assign to the
        // member.
        this->p50LatencyMs = *p50LatencyMs;
        this->p95LatencyMs = *p95LatencyMs;
        this->p99LatencyMs = *p99LatencyMs;
    } else {
        std::vector<double> latencies;
        latencies.reserve(this->cellSamples.size());
        // Must read the member: the parameter cellSamples was moved from in the initializer list
        // and no longer holds the samples.
        for (const auto& sample : this->cellSamples) latencies.push_back(sample.latencyMs);
        const auto computed = computeLatencyPercentiles(latencies);
        this->p50LatencyMs = computed.p50;
        this->p95LatencyMs = computed.p95;
        this->p99LatencyMs = computed.p99;
    }
    // The same rule for the pair of zone speeds: one given without the other is dropped and both
    // come from the curve, so that a decay is not worked out between unrelated averages.
    if (outerZoneAvgMBps && innerZoneAvgMBps) {
        this->outerZoneAvgMBps = outerZoneAvgMBps;
        this->innerZoneAvgMBps = innerZoneAvgMBps;
    } else {
        // Reads the member for the same reason as above, as the parameter has been moved from.
        const auto zones = computeOuterInnerZoneSpeeds(this->throughputCurveMBps);
        this->outerZoneAvgMBps = zones.outer;
        this->innerZoneAvgMBps = zones.inner;
    }
}

// Copies the usable values, sorts the copy and hands it to percentilesOfSorted; the caller's list
// keeps its order.
SurfaceScanSummary::LatencyPercentiles SurfaceScanSummary::computeLatencyPercentiles(
    const std::vector<double>& latenciesMs) {
    std::vector<double> kept;
    kept.reserve(latenciesMs.size());
    // Filtering has to come before sorting: NaN has no place in an ordering, and std::sort has
    // undefined behaviour with one in the list.
    std::copy_if(latenciesMs.begin(), latenciesMs.end(), std::back_inserter(kept), countsTowardPercentiles);
    std::sort(kept.begin(), kept.end());
    return percentilesOfSorted(kept);
}

// The one rule for which latencies count, open to callers that keep their own sorted list for
// percentilesOfSorted. Zero counts; negative, infinite and NaN values do not.
bool SurfaceScanSummary::countsTowardPercentiles(double latencyMs) { return std::isfinite(latencyMs) && latencyMs >= 0; }

// Picks the value at the nearest rank, without interpolating. The input must already be sorted in
// ascending order and filtered by countsTowardPercentiles; neither is checked here.
SurfaceScanSummary::LatencyPercentiles SurfaceScanSummary::percentilesOfSorted(
    const std::vector<double>& sortedLatenciesMs) {
    // Needed before the next line, where size() - 1 on an empty list would wrap around.
    if (sortedLatenciesMs.empty()) return {};
    const auto lastIndex = static_cast<long long>(sortedLatenciesMs.size() - 1);
    const auto at = [&](double p) {
        // With 100 values the last index is 99, so p50 takes index 50 (49.5 rounded up), p95 takes
        // 94 (94.05) and p99 takes 98 (98.01). With a single value all three are that value.
        const auto index = std::clamp<long long>(std::llround(p * static_cast<double>(lastIndex)), 0, lastIndex);
        return sortedLatenciesMs[static_cast<std::size_t>(index)];
    };
    return {at(0.5), at(0.95), at(0.99)};
}

// Averages the first and the last fifth of the usable throughputs as the outer and inner zone.
// Position in the curve stands for position on the drive, so the values must stay in order and are
// not sorted.
SurfaceScanSummary::ZoneSpeeds SurfaceScanSummary::computeOuterInnerZoneSpeeds(
    const std::vector<double>& throughputsMBps) {
    std::vector<double> kept;
    kept.reserve(throughputsMBps.size());
    std::copy_if(throughputsMBps.begin(), throughputsMBps.end(), std::back_inserter(kept),
                 [](double v) { return std::isfinite(v) && v > 0; });
    // Fewer than 10 usable values give a default result. From 10 on each fifth holds at least two,
    // so k is never zero in the division below.
    if (kept.size() < 10) return {};
    // Integer division rounds down: 13 values give k = 2, so the first two and the last two are
    // averaged and the nine between them are ignored.
    const auto k = static_cast<std::ptrdiff_t>(kept.size() / 5);
    const auto mean = [k](auto first) {
        double sum = 0;
        for (auto it = first; it != first + k; ++it) sum += *it;
        return sum / static_cast<double>(k);
    };
    return {mean(kept.begin()), mean(kept.end() - k)};
}

// Progress as a fraction from 0 to 1. A completed scan reports 1 whatever its counters say;
// otherwise cells are compared with their total, and deep scans also look at bytes.
double SurfaceScanSummary::progressFraction() const {
    if (isCompleted) return 1.0;
    // The test for fewer than one cell prevents a division by zero before the grid's size is
    // known.
    const double cellFraction =
        totalCells < 1 ? 0.0 : static_cast<double>(completedCells) / static_cast<double>(totalCells);
    if (isDeepMode(mode) && totalBytes != 0) {
        const double byteFraction = static_cast<double>(scannedBytes) / static_cast<double>(totalBytes);
        // Takes whichever measure is further along: 300 of 1000 bytes with 20 of 100 cells gives
        // 0.3. The cap of 0.999 keeps a deep scan from showing as finished before isCompleted is
        // set, even if the bytes read reach or pass the total.
        return std::min(std::max({byteFraction, cellFraction, 0.0}), 0.999);
    }
    if (totalCells < 1) return 0.0;
    // Unlike the deep case this can reach 1 while isCompleted is still false, so a caller must not
    // take 1 as the sign that the scan has ended.
    return std::clamp(cellFraction, 0.0, 1.0);
}

// The share of speed lost from the outer to the inner zone: 200 and 120 MB/s give 40. The result
// is negative when the inner zone is faster.
std::optional<double> SurfaceScanSummary::zoneSpeedDecayPercent() const {
    // Written as "not greater than" so that a NaN outer speed is turned away too. An outer speed
    // of 1 MB/s or less gives no answer, as dividing by it would blow small differences up into
    // huge percentages.
    if (!outerZoneAvgMBps || !innerZoneAvgMBps || !(*outerZoneAvgMBps > 1.0)) return std::nullopt;
    return (*outerZoneAvgMBps - *innerZoneAvgMBps) / *outerZoneAvgMBps * 100;
}

namespace {

// The language-free result that both verdict texts start from, so the English and Turkish versions
// cannot disagree on severity.
enum class SurfaceVerdict { critical, warning, notice, healthy };

// Tests from worst to mildest, so one bad block decides the verdict whatever the other counts are.
// Only the counts are used; whether the scan finished or how much it read is judged later, on the
// healthy path.
SurfaceVerdict surfaceVerdictOf(const SurfaceScanSummary& s) {
    if (s.badBlockCount >= 1) return SurfaceVerdict::critical;
    // A single critical delay is enough, while very slow cells need to number five; four of them
    // alone do not raise a warning.
    if (s.criticalDelayCount >= 1 || s.verySlowCount >= 5) return SurfaceVerdict::warning;
    // Small grids use a fixed limit, because a quarter of a few cells would be passed by one or
    // two slow reads. The two limits meet at 40 cells, where a quarter is 10; with 256 cells the
    // notice starts at 65 slow ones.
    const bool manySlowReads = s.totalCells < 40 ? s.slowCount > 10 : s.slowCount > s.totalCells / 4;
    return manySlowReads ? SurfaceVerdict::notice : SurfaceVerdict::healthy;
}

// The number shown in a warning, made of both delay tiers: one critical and two very slow cells
// give 3. The sum saturates because the counts can come from JSON, and a signed overflow would be
// undefined.
std::int64_t highLatencyCount(const SurfaceScanSummary& s) {
    return host::saturatingAdd(s.criticalDelayCount, s.verySlowCount);
}

}  // namespace

// True for a finished scan of files that read less than littleFileReadBytes and is not known to
// have covered the whole folder. An absent readWholeFolder counts as not covered. Cancelled scans
// give false here and are handled by readLittle.
bool SurfaceScanSummary::readTooLittleToVouch() const {
    return isFileBased(mode) && isCompleted && !wasCancelled && scannedBytes < littleFileReadBytes &&
           readWholeFolder != true;
}

namespace {

// A scan stopped before its end, whatever it read, or a finished scan of files that read less than the
// little-read mark, in full or not.
bool readLittle(const SurfaceScanSummary& s) {
    // The last condition adds small folders that were read in full. They are no cause for doubt,
    // but they need littleReadVerdict to say that the whole folder was read and how much that was.
    return s.wasCancelled || s.readTooLittleToVouch() ||
           (s.isCompleted && s.readWholeFolder == true && s.scannedBytes < SurfaceScanSummary::littleFileReadBytes);
}

// The healthy verdict of a scan that read little or stopped: what it says depends on what it stood for.
std::string littleReadVerdict(const SurfaceScanSummary& s, vyra::VyraLanguage language) {
    // The size is put into the text so that the reader can judge how much the healthy verdict
    // stands on.
    const auto size = vyra::VyraByteFormatter::format(static_cast<std::int64_t>(s.scannedBytes));
    const bool en = language == vyra::VyraLanguage::en;
    // Comes first so that full coverage wins over a small size: a tiny folder read to the end is
    // plainly healthy.
    if (s.readWholeFolder == true) {
        return en ? fmt::format("HEALTHY: Zero bad sectors or critical read delays — the whole folder was read ({}).",
                                size)
                  : fmt::format("SAĞLIKLI: Bozuk sektör veya kritik gecikme yok — klasörün tamamı okundu ({}).", size);
    }
    // Speaks of the folder when it is known to be partly read, or when a file scan was cancelled.
    // What is left speaks of the drive: cancelled raw scans, and finished file scans that do not
    // record whether the folder was read in full.
    if (s.readWholeFolder == false || (s.wasCancelled && isFileBased(s.mode))) {
        return en ? fmt::format("HEALTHY, BUT ONLY {} READ: Zero bad sectors or critical read delays in what was "
                                "read — too little to vouch for the whole folder.",
                                size)
                  : fmt::format("SAĞLIKLI, AMA YALNIZCA {} OKUNDU: Okunan kısımda bozuk sektör veya kritik gecikme "
                                "yok — bu, klasörün tamamı için bir şey söylemeye yetmez.",
                                size);
    }
    return en ? fmt::format("HEALTHY, BUT ONLY {} READ: Zero bad sectors or critical read delays in what was read — "
                            "too little to vouch for the whole drive.",
                            size)
              : fmt::format("SAĞLIKLI, AMA YALNIZCA {} OKUNDU: Okunan kısımda bozuk sektör veya kritik gecikme yok — "
                            "bu, sürücünün tamamı için bir şey söylemeye yetmez.",
                            size);
}

}  // namespace

// Findings come before coverage: a cancelled scan with one bad cell still says CRITICAL, and only
// a healthy result can be softened by how little was read.
std::string SurfaceScanSummary::surfaceVerdictEN() const {
    switch (surfaceVerdictOf(*this)) {
        case SurfaceVerdict::critical:
            // A cell is one sample of the grid, whatever its size: a finer grid over the same bad range counts
            // more of them, so they are never called blocks.
            return fmt::format("CRITICAL: {} scanned cell(s) with unreadable sectors — back up your data immediately!",
                               badBlockCount);
        case SurfaceVerdict::warning:
            return fmt::format("WARNING: {} high-latency sector(s) detected — early surface degradation.",
                               highLatencyCount(*this));
        case SurfaceVerdict::notice:
            return "NOTICE: Elevated read latency observed — verify USB/SATA cable or mechanical wear.";
        // Leaves the switch instead of returning, because the healthy wording still depends on the
        // amount read.
        case SurfaceVerdict::healthy:
            break;
    }
    if (readLittle(*this)) return littleReadVerdict(*this, vyra::VyraLanguage::en);
    return "HEALTHY: Zero bad sectors or critical read delays detected across the scanned surface.";
}

// Must follow the same cases and the same order of checks as surfaceVerdictEN, as only the wording
// may differ; a new case has to be added to both.
std::string SurfaceScanSummary::surfaceVerdictTR() const {
    switch (surfaceVerdictOf(*this)) {
        case SurfaceVerdict::critical:
            return fmt::format("KRİTİK: okunamayan sektör içeren {} taranmış hücre — verilerinizi hemen yedekleyin!",
                               badBlockCount);
        case SurfaceVerdict::warning:
            return fmt::format("UYARI: {} yüksek gecikmeli sektör tespit edildi — yüzey aşınması başlıyor olabilir.",
                               highLatencyCount(*this));
        case SurfaceVerdict::notice:
            return "DİKKAT: Ortalama okuma gecikmesi yüksek — kablo veya mekanik aşınmayı kontrol edin.";
        case SurfaceVerdict::healthy:
            break;
    }
    if (readLittle(*this)) return littleReadVerdict(*this, vyra::VyraLanguage::tr);
    return "SAĞLIKLI: Taranan yüzeyde bozuk sektör veya kritik gecikme tespit edilmedi.";
}

namespace {

template <class Io, class Summary>
void summaryMembers(Io&& io, Summary& v) {
    // Includes unreadableFolderCount and readWholeFolder, which the constructor does not take, so
    // a summary read back gives the same verdict as the one written. The percentiles and zone
    // speeds are stored as figures and not worked out again on reading.
    io("targetDisplayName", v.targetDisplayName)("targetPath", v.targetPath)("mode", v.mode)(
        "totalBytes", v.totalBytes)("scannedBytes", v.scannedBytes)("totalCells", v.totalCells)(
        "completedCells", v.completedCells)("rangeStartPercent", v.rangeStartPercent)(
        "rangeEndPercent", v.rangeEndPercent)("cellTiers", v.cellTiers)("cellSamples", v.cellSamples)(
        "throughputCurveMBps", v.throughputCurveMBps)("excellentCount", v.excellentCount)("goodCount", v.goodCount)(
        "slowCount", v.slowCount)("verySlowCount", v.verySlowCount)("criticalDelayCount", v.criticalDelayCount)(
        "badBlockCount", v.badBlockCount)("minLatencyMs", v.minLatencyMs)("avgLatencyMs", v.avgLatencyMs)(
        "maxLatencyMs", v.maxLatencyMs)("p50LatencyMs", v.p50LatencyMs)("p95LatencyMs", v.p95LatencyMs)(
        "p99LatencyMs", v.p99LatencyMs)("outerZoneAvgMBps", v.outerZoneAvgMBps)(
        "innerZoneAvgMBps", v.innerZoneAvgMBps)("currentThroughputMBps", v.currentThroughputMBps)(
        "avgThroughputMBps", v.avgThroughputMBps)("elapsedSeconds", v.elapsedSeconds)("etaSeconds", v.etaSeconds)(
        "problematicBlocks", v.problematicBlocks)("scannedFilesCount", v.scannedFilesCount)(
        "unreadableFolderCount", v.unreadableFolderCount)("readWholeFolder", v.readWholeFolder)(
        "currentItemLabel", v.currentItemLabel)("isCompleted", v.isCompleted)("wasCancelled", v.wasCancelled)(
        "scannedAt", v.scannedAt);
}

}  // namespace

// The summary's samples and problem blocks go through the JSON functions of SurfaceBlockSample
// above, so a change to a sample's keys also changes the stored form of a summary.
void toJson(host::Json& out, const SurfaceScanSummary& v) { summaryMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, SurfaceScanSummary& v) { summaryMembers(host::JsonObjectReader{in}, v); }

}  // namespace drevon
