/*
 * Holds the reasoning behind two disk profiles, a sustained write and a random read, and a small
 * health status with its labels. Constructors bring measured values into range; a finished write
 * profile is classed by verdict(), and the English and Turkish texts only word that class. A seek
 * profile picks one tier, turns its average latency into a class and looks up a text by disk kind,
 * class and language. Verdicts are worked out on request from the stored fields and are not part
 * of the JSON, which uses one member template per record.
 */
#include "DrevonCore/Models/ProfilerModels.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "FerrowCore/Models/RecordClamps.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon {

using ferrow::atLeastZero;
using ferrow::clampedFraction;

// The temperature is optional and stored untouched, so a missing reading stays missing instead of
// turning into a number.
SustainedWriteSample::SustainedWriteSample(double offsetMB, double throughputMBps,
                                           std::optional<std::int64_t> temperatureCelsius)
    : offsetMB(atLeastZero(offsetMB)),
      throughputMBps(atLeastZero(throughputMBps)),
      temperatureCelsius(temperatureCelsius) {}

// A total of at least 1 keeps a division by it defined. The written amount is only kept from going
// negative; it is not held below the total.
SustainedCacheProfileProgress::SustainedCacheProfileProgress(double fraction, std::int64_t writtenMB,
                                                             std::int64_t totalMB, double currentMBps,
                                                             std::optional<std::int64_t> currentTempCelsius,
                                                             std::string phaseEN, std::string phaseTR)
    : fraction(clampedFraction(fraction)),
      writtenMB(std::max<std::int64_t>(writtenMB, 0)),
      totalMB(std::max<std::int64_t>(totalMB, 1)),
      currentMBps(atLeastZero(currentMBps)),
      currentTempCelsius(currentTempCelsius),
      phaseEN(std::move(phaseEN)),
      phaseTR(std::move(phaseTR)) {}

bool SustainedCacheProfileResult::hasCacheCliff() const {
    // Finding an offset is not enough, the drop must also reach cliffDropPercent; exactly that
    // value counts. The offset is tested for presence, so an offset of 0 is still one.
    return cacheCliffOffsetMB && dropPercent >= cliffDropPercent;
}

bool SustainedCacheProfileResult::isTooShortToTell() const {
    // Counts samples, not megabytes, so what is too short depends on the chunk size. A stopped run
    // is left out because verdict() reports it as stopped.
    return !wasCancelled && samples.size() < fewestSamplesToTell;
}

double SustainedCacheProfileResult::shortestTellingMB() const {
    // The first sample's offset stands for the chunk size, which holds when an offset marks the
    // end of its chunk; 16 fills in when there are no samples. Chunks of 32 give 32 times
    // fewestSamplesToTell.
    const double chunkMB = samples.empty() ? 16 : samples.front().offsetMB;
    return chunkMB * static_cast<double>(fewestSamplesToTell);
}

namespace {

// " (Peak 1830 MB/s)" beside a steady tail; nothing when the first writes were slower than the tail.
std::string peakAside(const SustainedCacheProfileResult& r, const char* word) {
    // The text brings its own leading space, so the callers put %s directly after a word and get
    // no stray blank when it is empty.
    return r.hadNoBurst() ? std::string() : fmt::sprintf(" (%s %.0f MB/s)", word, r.peakBurstMBps);
}

}  // namespace

SustainedWriteVerdict SustainedCacheProfileResult::verdict() const {
    // The order decides: a stopped run is incomplete and a short one cannot show a cliff, so both
    // are settled before the speed figures are read.
    if (wasCancelled) return SustainedWriteVerdict::stopped;
    if (isTooShortToTell()) return SustainedWriteVerdict::tooShort;
    // Heat comes before the cliff, so a run that shows both is put down to temperature. The peak
    // must be present because the thermal texts dereference it; without it the run is judged by
    // its speeds alone.
    if (throttlingDetected && tempPeakCelsius) return SustainedWriteVerdict::thermal;
    if (hasCacheCliff()) return SustainedWriteVerdict::cliff;
    return SustainedWriteVerdict::steady;
}

std::string SustainedCacheProfileResult::verdictEN() const {
    switch (verdict()) {
        case SustainedWriteVerdict::stopped: return "Sustained SLC cache profile stopped by user.";
        case SustainedWriteVerdict::tooShort:
            // fmt takes each argument's real type, so %d serves the size_t sample count as well;
            // the C printf would need a length modifier.
            return fmt::sprintf("TOO SHORT TO TELL: %d MiB in %d chunks cannot show an SLC cache cliff, as the last "
                                "chunk also carries the closing flush. Profile at least %.0f MiB.",
                                totalMB, samples.size(), shortestTellingMB());
        case SustainedWriteVerdict::thermal:
            return fmt::sprintf("THERMAL THROTTLING: Write speed fell %.0f%% (%.0f → %.0f MB/s) as SSD reached %d°C.",
                                dropPercent, peakBurstMBps, sustainedTailMBps, *tempPeakCelsius);
        case SustainedWriteVerdict::cliff:
            // The offset can be dereferenced here because verdict() reaches cliff only through
            // hasCacheCliff(), which requires it.
            return fmt::sprintf(
                "SLC CACHE CLIFF AT ~%.0f MiB: Write speed dropped %.0f%% (%.0f → %.0f MB/s) after burst buffer "
                "saturated.",
                *cacheCliffOffsetMB, dropPercent, peakBurstMBps, sustainedTailMBps);
        // Leaves the switch instead of returning, so the function ends in a return for any value.
        // With no default label a compiler can point out a new verdict that has no text.
        case SustainedWriteVerdict::steady: break;
    }
    return fmt::sprintf("STEADY SUSTAINED WRITE: Held %.0f MB/s tail speed%s across %d MiB with no SLC cliff.",
                        sustainedTailMBps, peakAside(*this, "Peak"), totalMB);
}

std::string SustainedCacheProfileResult::verdictTR() const {
    switch (verdict()) {
        case SustainedWriteVerdict::stopped: return "Sürdürülebilir SLC önbellek profili kullanıcı tarafından durduruldu.";
        case SustainedWriteVerdict::tooShort:
            return fmt::sprintf("KARAR İÇİN ÇOK KISA: %d MiB (%d parça) SLC önbellek düşüşünü göstermeye yetmez, "
                                "çünkü son parça kapanıştaki diske boşaltmayı da taşır. En az %.0f MiB ile ölçün.",
                                totalMB, samples.size(), shortestTellingMB());
        case SustainedWriteVerdict::thermal:
            // Turkish puts the percent sign before the number: %%%.0f prints a literal sign and
            // then the value, so a drop of 25 reads "%25". The temperature also comes first here,
            // so the arguments are ordered differently from the English text.
            return fmt::sprintf(
                "TERMAL KISMA TESPİT EDİLDİ: SSD %d°C'ye çıkınca yazma hızı %%%.0f düştü (%.0f → %.0f MB/s).",
                *tempPeakCelsius, dropPercent, peakBurstMBps, sustainedTailMBps);
        case SustainedWriteVerdict::cliff:
            return fmt::sprintf(
                "~%.0f MiB'DE SLC ÖNBELLEK DÜŞÜŞÜ: Hızlı tampon dolunca yazma hızı %%%.0f düştü (%.0f → %.0f MB/s).",
                *cacheCliffOffsetMB, dropPercent, peakBurstMBps, sustainedTailMBps);
        case SustainedWriteVerdict::steady: break;
    }
    // Total, tail, then the aside: the order follows this sentence and not the English one, where
    // the tail comes first.
    return fmt::sprintf("STABİL SÜRDÜRÜLEBİLİR YAZMA: %d MiB boyunca SLC düşüşü olmadan %.0f MB/s hız korundu%s.",
                        totalMB, sustainedTailMBps, peakAside(*this, "Tepe"));
}

SeekScatterPoint::SeekScatterPoint(std::int64_t id, double offsetFraction, double latencyMs,
                                   std::string blockSizeLabel)
    : id(id),
      offsetFraction(clampedFraction(offsetFraction)),
      latencyMs(atLeastZero(latencyMs)),
      blockSizeLabel(std::move(blockSizeLabel)) {}

RandomSeekProfileProgress::RandomSeekProfileProgress(double fraction, std::string phaseEN, std::string phaseTR,
                                                     std::int64_t completedSamples, std::int64_t totalSamples,
                                                     double currentLatencyMs)
    : fraction(clampedFraction(fraction)),
      phaseEN(std::move(phaseEN)),
      phaseTR(std::move(phaseTR)),
      completedSamples(completedSamples),
      totalSamples(std::max<std::int64_t>(totalSamples, 1)),
      currentLatencyMs(atLeastZero(currentLatencyMs)) {}

std::optional<RandomSeekTierSample> RandomSeekProfileResult::tier4K() const {
    // Needed before the fallback below, since front() on an empty list is undefined.
    if (tiers.empty()) return std::nullopt;
    const auto it = std::find_if(tiers.begin(), tiers.end(), [](const auto& t) { return t.blockSizeBytes == 4096; });
    // Without a 4096-byte tier the first one stands in. The result is a copy, so it does not
    // depend on the list afterwards.
    return it != tiers.end() ? *it : tiers.front();
}

namespace {

// Latency classes of the 4 KiB reads, fastest first; each bound includes its own value, the last has none.
// Every text takes the average, the 99th percentile and the IOPS in that order (the two slower classes leave the
// IOPS out).
constexpr double kSeekClassBoundsMs[] = {0.5, 6, 25};

// Both members are printf formats filled by one call in seekLatencyVerdict, so the two languages
// must take the same arguments in the same order, unlike the write verdicts.
struct SeekVerdictText {
    const char* en;
    const char* tr;
};

using SeekVerdictTexts = std::array<SeekVerdictText, 4>;

// A USB disk: every class as first written (a USB SSD or bridge, a disk with heads behind a bridge).
constexpr SeekVerdictTexts kUsbDiskTexts = {{
    {"ULTRA-FAST NVMe / SSD ACCESS: 4 KiB avg %.2f ms (P99 %.2f ms · %.0f IOPS) — crisp flash responsiveness.",
     "ULTRA HIZLI NVMe / SSD ERİŞİMİ: 4 KiB ort. %.2f ms (P99 %.2f ms · %.0f IOPS) — çok akıcı flash yanıtı."},
    {"RESPONSIVE USB SSD / FAST BRIDGE: 4 KiB avg %.2f ms (P99 %.2f ms · %.0f IOPS).",
     "HIZLI HARİCİ SSD / USB KÖPRÜSÜ: 4 KiB ort. %.2f ms (P99 %.2f ms · %.0f IOPS)."},
    {"NORMAL MECHANICAL HDD SEEK: 4 KiB avg %.1f ms (P99 %.1f ms) — healthy platter/head seek timing.",
     "NORMAL MEKANİK HDD ARAMA SÜRESİ: 4 KiB ort. %.1f ms (P99 %.1f ms) — sağlıklı plaka/kafa tepkisi."},
    {"HIGH SEEK LATENCY / HEAD RETRY RISK: 4 KiB avg %.1f ms (P99 %.1f ms) — slow actuator seek or USB bottleneck.",
     "YÜKSEK ARAMA GECİKMESİ / KAFA TEKRAR RİSKİ: 4 KiB ort. %.1f ms (P99 %.1f ms) — yavaş kafa hareketi veya USB "
     "darboğazı."},
}};

// An NVMe drive is flash on PCI Express: no bridge, no heads; a slow one is busy, hot or worn.
constexpr SeekVerdictTexts kNvmeDiskTexts = {{
    kUsbDiskTexts[0],
    {"RESPONSIVE NVMe ACCESS: 4 KiB avg %.2f ms (P99 %.2f ms · %.0f IOPS).",
     "HIZLI NVMe ERİŞİMİ: 4 KiB ort. %.2f ms (P99 %.2f ms · %.0f IOPS)."},
    {"SLOW FOR NVMe FLASH: 4 KiB avg %.1f ms (P99 %.1f ms) — a busy, hot or worn drive answers this late.",
     "NVMe FLASH İÇİN YAVAŞ: 4 KiB ort. %.1f ms (P99 %.1f ms) — meşgul, ısınmış veya yıpranmış bir disk bu kadar geç "
     "yanıt verir."},
    {"HIGH NVMe READ LATENCY: 4 KiB avg %.1f ms (P99 %.1f ms) — inspect the drive's health and temperature.",
     "YÜKSEK NVMe OKUMA GECİKMESİ: 4 KiB ort. %.1f ms (P99 %.1f ms) — diskin sağlığını ve sıcaklığını inceleyin."},
}};

// A SATA disk is an SSD or a disk with heads, on the machine's own port.
constexpr SeekVerdictTexts kSataDiskTexts = {{
    kUsbDiskTexts[0],
    {"RESPONSIVE SATA ACCESS: 4 KiB avg %.2f ms (P99 %.2f ms · %.0f IOPS).",
     "HIZLI SATA ERİŞİMİ: 4 KiB ort. %.2f ms (P99 %.2f ms · %.0f IOPS)."},
    kUsbDiskTexts[2],
    {"HIGH SEEK LATENCY / HEAD RETRY RISK: 4 KiB avg %.1f ms (P99 %.1f ms) — slow actuator seek or a retrying drive.",
     "YÜKSEK ARAMA GECİKMESİ / KAFA TEKRAR RİSKİ: 4 KiB ort. %.1f ms (P99 %.1f ms) — yavaş kafa hareketi veya yeniden "
     "deneyen bir disk."},
}};

// A virtual machine's disk: the host's storage and load set the figures.
constexpr SeekVerdictTexts kVirtualDiskTexts = {{
    {"ULTRA-FAST VIRTUAL DISK ACCESS: 4 KiB avg %.2f ms (P99 %.2f ms · %.0f IOPS) — the host serves these reads.",
     "ULTRA HIZLI SANAL DİSK ERİŞİMİ: 4 KiB ort. %.2f ms (P99 %.2f ms · %.0f IOPS) — bu okumaları ana makine "
     "karşılıyor."},
    {"RESPONSIVE VIRTUAL DISK ACCESS: 4 KiB avg %.2f ms (P99 %.2f ms · %.0f IOPS).",
     "HIZLI SANAL DİSK ERİŞİMİ: 4 KiB ort. %.2f ms (P99 %.2f ms · %.0f IOPS)."},
    {"VIRTUAL DISK LATENCY: 4 KiB avg %.1f ms (P99 %.1f ms) — set by the host's storage and load, not by a medium of "
     "this machine.",
     "SANAL DİSK GECİKMESİ: 4 KiB ort. %.1f ms (P99 %.1f ms) — bunu bu makinenin bir ortamı değil, ana makinenin "
     "depolaması ve yükü belirler."},
    {"HIGH VIRTUAL DISK LATENCY: 4 KiB avg %.1f ms (P99 %.1f ms) — the host's storage is slow or busy; look at the "
     "host.",
     "YÜKSEK SANAL DİSK GECİKMESİ: 4 KiB ort. %.1f ms (P99 %.1f ms) — ana makinenin depolaması yavaş veya meşgul; ana "
     "makineye bakın."},
}};

// A disk image: the disk that holds the image file sets the figures.
constexpr SeekVerdictTexts kDiskImageTexts = {{
    {"ULTRA-FAST DISK IMAGE ACCESS: 4 KiB avg %.2f ms (P99 %.2f ms · %.0f IOPS).",
     "ULTRA HIZLI DİSK GÖRÜNTÜSÜ ERİŞİMİ: 4 KiB ort. %.2f ms (P99 %.2f ms · %.0f IOPS)."},
    {"RESPONSIVE DISK IMAGE ACCESS: 4 KiB avg %.2f ms (P99 %.2f ms · %.0f IOPS).",
     "HIZLI DİSK GÖRÜNTÜSÜ ERİŞİMİ: 4 KiB ort. %.2f ms (P99 %.2f ms · %.0f IOPS)."},
    {"DISK IMAGE LATENCY: 4 KiB avg %.1f ms (P99 %.1f ms) — set by the disk that holds the image file.",
     "DİSK GÖRÜNTÜSÜ GECİKMESİ: 4 KiB ort. %.1f ms (P99 %.1f ms) — bunu görüntü dosyasını tutan disk belirler."},
    {"HIGH DISK IMAGE LATENCY: 4 KiB avg %.1f ms (P99 %.1f ms) — the disk that holds the image file is slow or busy.",
     "YÜKSEK DİSK GÖRÜNTÜSÜ GECİKMESİ: 4 KiB ort. %.1f ms (P99 %.1f ms) — görüntü dosyasını tutan disk yavaş veya "
     "meşgul."},
}};

// A disk of unknown kind (a file system on no single known disk): the latency alone, no medium, no bus.
constexpr SeekVerdictTexts kUnknownDiskTexts = {{
    {"ULTRA-FAST RANDOM ACCESS: 4 KiB avg %.2f ms (P99 %.2f ms · %.0f IOPS).",
     "ULTRA HIZLI RASTGELE ERİŞİM: 4 KiB ort. %.2f ms (P99 %.2f ms · %.0f IOPS)."},
    {"RESPONSIVE RANDOM ACCESS: 4 KiB avg %.2f ms (P99 %.2f ms · %.0f IOPS).",
     "HIZLI RASTGELE ERİŞİM: 4 KiB ort. %.2f ms (P99 %.2f ms · %.0f IOPS)."},
    {"MODERATE RANDOM-ACCESS LATENCY: 4 KiB avg %.1f ms (P99 %.1f ms) — usual for a disk with heads.",
     "ORTA DÜZEY RASTGELE ERİŞİM GECİKMESİ: 4 KiB ort. %.1f ms (P99 %.1f ms) — kafalı bir disk için olağan."},
    {"HIGH RANDOM-ACCESS LATENCY: 4 KiB avg %.1f ms (P99 %.1f ms) — a slow, busy or retrying disk.",
     "YÜKSEK RASTGELE ERİŞİM GECİKMESİ: 4 KiB ort. %.1f ms (P99 %.1f ms) — yavaş, meşgul veya yeniden deneyen bir "
     "disk."},
}};

// The tables live as long as the program, so returning a reference is enough. A kind without a
// case of its own gets the unknown texts, which name no medium.
const SeekVerdictTexts& seekVerdictTextsOf(SeekDiskKind disk) {
    switch (disk) {
        case SeekDiskKind::usb: return kUsbDiskTexts;
        case SeekDiskKind::nvme: return kNvmeDiskTexts;
        case SeekDiskKind::sata: return kSataDiskTexts;
        case SeekDiskKind::virtualDisk: return kVirtualDiskTexts;
        case SeekDiskKind::diskImage: return kDiskImageTexts;
        case SeekDiskKind::unknown: break;
    }
    return kUnknownDiskTexts;
}

std::size_t seekLatencyClassOf(double avgMs) {
    // The class is the number of bounds the average exceeds: 0.5 ms gives 0, 0.51 gives 1, 6 still
    // gives 1, 12 gives 2 and 30 gives 3. The size test runs before the index, and the result
    // never passes 3, the last index of a four-text table; a fourth bound would need a fifth text
    // in each table.
    std::size_t latencyClass = 0;
    while (latencyClass < std::size(kSeekClassBoundsMs) && avgMs > kSeekClassBoundsMs[latencyClass]) ++latencyClass;
    return latencyClass;
}

std::string seekLatencyVerdict(const RandomSeekTierSample& tier, SeekDiskKind disk, bool turkish) {
    const auto& text = seekVerdictTextsOf(disk)[seekLatencyClassOf(tier.avgMs)];
    // The format is chosen at run time, so its specifiers are not checked when compiling. All
    // three numbers are passed each time; fmt ignores the trailing IOPS where a slower class has
    // no place for it. A SATA average of 8.2 ms falls in class 2 and takes the third text of its
    // table.
    return fmt::sprintf(turkish ? text.tr : text.en, tier.avgMs, tier.p99Ms, tier.iops);
}

}  // namespace

std::string RandomSeekProfileResult::verdictEN(SeekDiskKind disk) const {
    if (wasCancelled) return "Random access & seek profiler stopped by user.";
    // Failed reads outrank any latency: one error is enough to suppress the speed class, however
    // fast the other reads were.
    if (readErrors > 0) {
        return fmt::format(
            "READ ERRORS DURING RANDOM SEEK: {} uncached random read(s) failed — inspect drive health immediately!",
            readErrors);
    }
    const auto tier = tier4K();
    // No tier at all means there is no latency to judge, so a neutral sentence closes the run.
    return tier ? seekLatencyVerdict(*tier, disk, false) : "Random seek profile complete.";
}

// Takes the same steps in the same order as verdictEN; a change to one must be made in both, or
// the languages would report different outcomes.
std::string RandomSeekProfileResult::verdictTR(SeekDiskKind disk) const {
    if (wasCancelled) return "Rastgele erişim ve arama testi kullanıcı tarafından durduruldu.";
    if (readErrors > 0) {
        return fmt::format("RASTGELE ERİŞİMDE OKUMA HATASI: {} önbelleksiz okuma başarısız oldu — diski hemen inceleyin!",
                           readErrors);
    }
    const auto tier = tier4K();
    return tier ? seekLatencyVerdict(*tier, disk, true) : "Rastgele erişim profili tamamlandı.";
}

std::int32_t rawValue(FleetHealthGateStatus status) { return static_cast<std::int32_t>(status); }

// The tag carries only the type, since overloads cannot differ by return type alone.
std::optional<FleetHealthGateStatus> fromRawValue(host::Tag<FleetHealthGateStatus>, std::int32_t raw) {
    // The cast itself checks nothing, so a stored 3 or -1 has to be turned away first. A further
    // status would need this upper bound raised.
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<FleetHealthGateStatus>(raw);
}

std::string_view label(FleetHealthGateStatus status) {
    switch (status) {
        case FleetHealthGateStatus::healthy:
            return "OK";
        case FleetHealthGateStatus::warning:
            return "WARNING";
        case FleetHealthGateStatus::critical:
            break;
    }
    // Also reached by a value outside the three names, so an unexpected status reads as the worst
    // one rather than as fine.
    return "CRITICAL";
}

// ---- JSON: one member list per record writes and reads it ----

namespace {

// Reading fills the fields of an existing sample directly, so the constructor's limits are not
// applied to decoded values.
template <class Io, class Sample>
void sustainedSampleMembers(Io&& io, Sample& v) {
    io("offsetMB", v.offsetMB)("throughputMBps", v.throughputMBps)("temperatureCelsius", v.temperatureCelsius);
}

// The verdict is not among the members, but the fields verdict() reads are, so it can be worked
// out again after decoding.
template <class Io, class Result>
void sustainedResultMembers(Io&& io, Result& v) {
    io("id", v.id)("volumeName", v.volumeName)("totalMB", v.totalMB)("samples", v.samples)(
        "peakBurstMBps", v.peakBurstMBps)("sustainedTailMBps", v.sustainedTailMBps)("dropPercent", v.dropPercent)(
        "cacheCliffOffsetMB", v.cacheCliffOffsetMB)("tempStartCelsius", v.tempStartCelsius)(
        "tempPeakCelsius", v.tempPeakCelsius)("throttlingDetected", v.throttlingDetected)(
        "elapsedSeconds", v.elapsedSeconds)("wasCancelled", v.wasCancelled)("profiledAt", v.profiledAt);
}

template <class Io, class Tier>
void tierMembers(Io&& io, Tier& v) {
    io("blockSizeBytes", v.blockSizeBytes)("blockSizeLabel", v.blockSizeLabel)("samplesCount", v.samplesCount)(
        "minMs", v.minMs)("avgMs", v.avgMs)("p95Ms", v.p95Ms)("p99Ms", v.p99Ms)("maxMs", v.maxMs)("iops", v.iops)(
        "throughputMBps", v.throughputMBps);
}

template <class Io, class Point>
void pointMembers(Io&& io, Point& v) {
    io("id", v.id)("offsetFraction", v.offsetFraction)("latencyMs", v.latencyMs)("blockSizeLabel", v.blockSizeLabel);
}

// The disk kind is not stored here, so whoever asks a decoded result for its verdict must supply
// it again.
template <class Io, class Result>
void seekResultMembers(Io&& io, Result& v) {
    io("id", v.id)("targetName", v.targetName)("targetPath", v.targetPath)("tiers", v.tiers)(
        "scatterPoints", v.scatterPoints)("readErrors", v.readErrors)("elapsedSeconds", v.elapsedSeconds)(
        "wasCancelled", v.wasCancelled)("sampledAt", v.sampledAt);
}

}  // namespace

void toJson(host::Json& out, const SustainedWriteSample& v) { sustainedSampleMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, SustainedWriteSample& v) { sustainedSampleMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const SustainedCacheProfileResult& v) {
    sustainedResultMembers(host::JsonObjectWriter{out}, v);
}
void fromJson(const host::Json& in, SustainedCacheProfileResult& v) {
    sustainedResultMembers(host::JsonObjectReader{in}, v);
}

void toJson(host::Json& out, const RandomSeekTierSample& v) { tierMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, RandomSeekTierSample& v) { tierMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const SeekScatterPoint& v) { pointMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, SeekScatterPoint& v) { pointMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const RandomSeekProfileResult& v) { seekResultMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, RandomSeekProfileResult& v) { seekResultMembers(host::JsonObjectReader{in}, v); }

}  // namespace drevon
