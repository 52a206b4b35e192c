/*
 * Turns the capacity test's numbers into the strings, badge tier and symbol that its card
 * displays. The functions keep nothing between calls; language and figures come in as arguments,
 * so the card asks again at each refresh.
 */
#include "DrevonApp/Views/CapacityIntegrityCardPresentation.hpp"

#include <fmt/format.h>

#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app::CapacityIntegrityCardPresentation {

// The larger bound is tested first, and both bounds belong to the upper tier: of the offered
// amounts, 32 and 64 give fast, 256 gives medium and 1024 slow.
ScanSpeedTier speedTier(std::int64_t sizeMB) {
    if (sizeMB >= 1024) return ScanSpeedTier::slow;
    return sizeMB >= 256 ? ScanSpeedTier::medium : ScanSpeedTier::fast;
}

// The returned functions run after this call has ended, so the translated prefix and suffix are
// captured by value. A change of language needs a new wording.
IntegrityVolumeWording volumeWording(vyra::VyraLanguage language) {
    return {
        .fixedText =
            [prefix = studioText("Target Free Space: ", "Hedef Boş Alan: ", language),
             suffix = studioText(" free)", " boş)", language)](const ferrow::DiskVolumeInfo& volume) {
                // The suffix brings the closing bracket: a volume named DATA reads "Target Free
                // Space: DATA (", its free bytes, then " free)".
                return prefix + volume.name + " (" + vyra::VyraByteFormatter::format(volume.freeBytes) + suffix;
            },
        .entryText =
            [](const ferrow::DiskVolumeInfo& volume) {
                return volume.name + " (" + vyra::VyraByteFormatter::format(volume.freeBytes) +
                       (volume.isReadOnly ? " · RO" : "") + ")";
            },
        .writesToVolume = true,
    };
}

std::string progressFigures(const CapacityVerifyProgress& progress, vyra::VyraLanguage language) {
    return fmt::format("{:.0f} MB/s · {}: {}", progress.currentMBps, studioText("Corrupt", "Bozuk", language),
                       progress.corruptedBlocks);
}

std::string resultFigures(const CapacityVerifyResult& result, vyra::VyraLanguage language) {
    // Both translations must keep the same five placeholders in the same order, since one list of
    // arguments serves them. The format is picked at run time, so fmt checks it only then and
    // throws on a mismatch. The OK part sets a count of blocks against MiB, which reads correctly
    // only while a block is 1 MiB.
    const auto format = studioText("Write {:.0f} MB/s · Verify Read {:.0f} MB/s · OK {}/{} MiB · Corrupt {}",
                                   "Yazma {:.0f} MB/s · Doğrulama Okuması {:.0f} MB/s · Sağlam {}/{} MiB · Bozuk {}",
                                   language);
    return fmt::format(fmt::runtime(format), result.writeMBps, result.verifyReadMBps, result.blocksVerifiedOK,
                       result.testedMegabytes, result.corruptedBlocks);
}

std::string resultSymbol(const CapacityVerifyResult& result) {
    return result.passed ? "checkmark.shield.fill" : "exclamationmark.octagon.fill";
}

}  // namespace drevon::app::CapacityIntegrityCardPresentation
