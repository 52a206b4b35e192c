/*
 * Words the figures of the double-read test for its card: badge tier, volume names, the progress
 * line with its file, and the result line. Each function works from its arguments alone. Byte
 * counts in both figure lines go through one helper, so they are formatted alike.
 */
#include "DrevonApp/Views/DataConsistencyCardPresentation.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app::DataConsistencyCardPresentation {

namespace {

// The formatter is given a signed count, so larger values are capped first: 2^63 would turn
// negative in the cast, and is shown as 2^63 - 1 instead.
std::string bytesText(std::uint64_t bytes) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return vyra::VyraByteFormatter::format(static_cast<std::int64_t>(std::min(bytes, largest)));
}

}  // namespace

// There is no slow tier here: 32 and 64 are fast, 256 and 512 both medium.
ScanSpeedTier speedTier(std::int64_t sizeMB) { return sizeMB < 256 ? ScanSpeedTier::fast : ScanSpeedTier::medium; }

// The prefix is captured by value because the function that uses it is called after this one has
// returned. Read-only volumes are marked in the entries but, with writesToVolume false, the test
// is declared as one that does not write.
IntegrityVolumeWording volumeWording(vyra::VyraLanguage language) {
    return {
        .fixedText = [prefix = studioText("Target Volume: ", "Hedef Birim: ", language)](
                         const ferrow::DiskVolumeInfo& volume) { return prefix + volume.name; },
        .entryText = [](const ferrow::DiskVolumeInfo& volume) { return volume.name + (volume.isReadOnly ? " (RO)" : ""); },
        .writesToVolume = false,
    };
}

std::string progressFigures(const DataConsistencyProgress& progress, vyra::VyraLanguage language) {
    return fmt::format("{} · {}: {}", bytesText(progress.bytesVerifiedTwice), studioText("Mismatch", "Uyumsuz", language),
                       progress.mismatchCount);
}

// Turns an empty name into "no line", so callers need to test only the optional.
std::optional<std::string> progressFileLine(const DataConsistencyProgress& progress) {
    if (progress.currentFileName.empty()) return std::nullopt;
    return progress.currentFileName;
}

std::string resultFigures(const DataConsistencyResult& result, vyra::VyraLanguage language) {
    // Seven placeholders, in the same order in both languages; the slot straight after each speed
    // takes the cache mark. A translation that breaks this fails only when it is formatted, as
    // fmt::runtime skips the compile-time check.
    const auto format = studioText("Pass 1: {:.0f} MB/s{} · Pass 2: {:.0f} MB/s{} · {} · {} blocks · Mismatch: {}",
                                   "1. Geçiş: {:.0f} MB/s{} · 2. Geçiş: {:.0f} MB/s{} · {} · {} blok · Uyumsuz: {}",
                                   language);
    // Yields an empty text for an unmarked pass, so its slot vanishes: "Pass 1: 90 MB/s · Pass 2:
    // 4000 MB/s (memory speed)" when only the second is marked.
    const auto cached = [&](int pass) {
        return result.passAtMemorySpeed(pass) ? studioText(" (memory speed)", " (bellek hızı)", language) : "";
    };
    return fmt::format(fmt::runtime(format), result.pass1MBps, cached(1), result.pass2MBps, cached(2),
                       bytesText(result.bytesVerifiedTwice), result.chunksCompared, result.hashMismatchCount);
}

std::string resultSymbol(const DataConsistencyResult& result) {
    return result.passed() ? "checkmark.seal.fill" : "exclamationmark.octagon.fill";
}

}  // namespace drevon::app::DataConsistencyCardPresentation
