/*
 * Turns the benchmark's state and figures into the texts and colours that the thermal stress card
 * draws. The functions keep no state: each result follows from its arguments, and those with words
 * to translate take the language as one of them. The tiles are built together as an ordered list,
 * which the card matches to its widgets by position.
 */
#include "DrevonApp/Views/ThermalStressPresentation.hpp"

#include <fmt/format.h>

#include "DrevonApp/Views/DataConsistencyCardPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app::ThermalStressPresentation {

namespace {

// The first size that counts as medium. Of the sizes the picker offers, 64, 128 and 256 are below
// it and only 512 reaches it.
constexpr std::int64_t mediumFromMB = 512;

}  // namespace

std::string title(vyra::VyraLanguage language) {
    return studioText("Sustained Speed, 4K Random IOPS & Thermal Throttling Test",
                         "Sürdürülebilir Hız, 4K IOPS ve Termal Yavaşlama Testi", language);
}

std::string subtitle(vyra::VyraLanguage language) {
    return studioText(
        "Measures uncached (O_DIRECT) Sequential + Random 4K IOPS and access latency using a self-cleaning "
        "temp file while tracking live SSD temperature delta.",
        "Kendi kendini silen geçici dosya ile önbelleksiz (O_DIRECT) Sıralı + Rastgele 4K IOPS ve erişim "
        "gecikmesini ölçerken canlı SSD sıcaklık artışını izler.",
        language);
}

std::string sizePickerTitle(vyra::VyraLanguage language) { return studioText("Size", "Boyut", language); }

std::string startLabel(vyra::VyraLanguage language) {
    return studioText("Run Speed & Thermal Test", "Hız & Termal Test Başlat", language);
}

// The read-consistency card names its volumes the same way, but only this card writes to them.
IntegrityVolumeWording volumeWording(vyra::VyraLanguage language) {
    // Starts from the other card's wording and changes one flag, so a change to the shared texts
    // there shows up here too.
    auto wording = DataConsistencyCardPresentation::volumeWording(language);
    wording.writesToVolume = true;
    return wording;
}

ScanSpeedTier speedTier(std::int64_t sampleMB) {
    return sampleMB < mediumFromMB ? ScanSpeedTier::fast : ScanSpeedTier::medium;
}

std::optional<std::string> progressSpeed(const ferrow::DiskBenchmarkProgress& progress) {
    // Written as a negated comparison so that a NaN speed is treated as no speed, along with zero
    // and negative values; a test for "<= 0" would let NaN through to the text.
    if (!(progress.currentMBps > 0)) return std::nullopt;
    // Rounded to a whole number, so 1234.6 becomes "1235 MB/s".
    return fmt::format("{:.0f} MB/s", progress.currentMBps);
}

std::string thermalDelta(std::optional<std::int64_t> startCelsius, std::optional<std::int64_t> peakCelsius) {
    // Tests whether the readings are present, not their values, so a start of 0° is still printed.
    // One missing reading is enough for the dash, since a change needs both ends.
    if (!startCelsius || !peakCelsius) return "—";
    return fmt::format("{}° → {}°C", *startCelsius, *peakCelsius);
}

// The order and the number of entries are a contract with ThermalStressCard, which has tileCount
// (6) widgets and fills them by index. Adding, removing or moving an entry means checking that
// constant as well. Only the last tile's colour depends on the result: it turns orange when
// throttling was detected, and the others keep fixed tints.
std::vector<Tile> tiles(const ThermalStressResult& result, vyra::VyraLanguage language) {
    const auto& benchmark = result.benchmark;
    const auto& accent = SmartVisualStyle::accent();
    const auto white = vyra::VyraColor::white(1);
    return {
        {studioText("Sequential Read", "Sıralı Okuma", language),
         fmt::format("{:.0f} MB/s", benchmark.sequentialReadMBps), accent},
        {studioText("Sequential Write", "Sıralı Yazma", language),
         fmt::format("{:.0f} MB/s", benchmark.sequentialWriteMBps), SmartVisualStyle::secondaryAccent()},
        {"4K Random Read", fmt::format("{:.0f} IOPS", benchmark.random4KReadIOPS), white},
        {"4K Random Write", fmt::format("{:.0f} IOPS", benchmark.random4KWriteIOPS), white},
        {studioText("4K Access Time", "4K Erişim Süresi", language),
         fmt::format("{:.2f} ms", result.randomReadAccessTimeMs), accent},
        {studioText("Thermal Delta", "Termal Artış", language),
         thermalDelta(result.tempStartCelsius, result.tempPeakCelsius),
         result.throttlingDetected ? StudioColors::orange() : accent},
    };
}

}  // namespace drevon::app::ThermalStressPresentation
