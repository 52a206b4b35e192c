/*
 * Turns a container reading into the texts, chips and shares the card shows, without touching a
 * widget. Each function works from its arguments alone and keeps nothing between calls. The two
 * limits shorten the lists only, not the counts in the labels.
 */
#include "DrevonApp/Views/ApfsPartitionHealthPresentation.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>

#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app {

namespace {

constexpr std::size_t volumesShown = 6;
constexpr std::size_t snapshotLinesShown = 12;

}  // namespace

std::string apfsCardTitle(vyra::VyraLanguage language) {
    return studioText("APFS Container, FileVault & Snapshot Health", "APFS Konteyner, FileVault ve Snapshot Sağlığı",
                         language);
}

std::vector<TelemetryChip> apfsContainerChips(const PartitionContainerHealth& container, vyra::VyraLanguage language) {
    // This count is a field of its own, while the disclosure label counts the listed dates;
    // nothing here makes the two agree.
    const auto count = container.localSnapshotCount;
    std::vector<TelemetryChip> chips{
        {container.hasFileVaultEnabled ? "lock.shield.fill" : "lock.open",
         container.hasFileVaultEnabled ? "FileVault ON" : "FileVault OFF"},
        {"camera.metering.matrix",
         studioText(fmt::format("{} Snapshots", count), fmt::format("{} Snapshot", count), language)},
    };
    // Zero purgeable bytes add no chip, so the flow holds two chips or three.
    if (container.purgeableBytes >= 1) {
        const auto purgeable = vyra::VyraByteFormatter::format(container.purgeableBytes);
        chips.push_back({"sparkles.rectangle.stack",
                         studioText("Purgeable " + purgeable, "Temizlenebilir " + purgeable, language)});
    }
    return chips;
}

// In the sprintf formats %% prints a single percent sign, which Turkish puts before the number:
// 12.34 reads 12.3% in English and %12.3 in Turkish. The used percent is divided by 100 for the
// bar, so 87.5 becomes 0.875.
ContainerHeadroom containerHeadroom(const PartitionContainerHealth& container, vyra::VyraLanguage language) {
    const double freePercent = container.freePercent();
    const auto free = vyra::VyraByteFormatter::format(container.capacityFreeBytes);
    const auto total = vyra::VyraByteFormatter::format(container.capacityTotalBytes);
    return {
        .text = studioText(
            fmt::sprintf("Free Wear-Leveling Headroom: %.1f%% (%s free / %s)", freePercent, free, total),
            fmt::sprintf("Boş Alan (SSD Aşınma Payı): %%%.1f (%s boş / %s)", freePercent, free, total), language),
        .usedFraction = container.usedPercent() / 100,
        .isLow = container.isLowFreeSpaceWearRisk(),
    };
}

std::span<const APFSVolumeHealthItem> shownApfsVolumes(const PartitionContainerHealth& container) {
    // The span points into the container's own list and copies nothing, so the container must
    // outlive it and its volumes stay unchanged meanwhile. Taking the minimum matters because
    // first() must not ask for more elements than there are.
    return std::span(container.apfsVolumes).first(std::min(container.apfsVolumes.size(), volumesShown));
}

std::string apfsVolumeDetail(const APFSVolumeHealthItem& volume) {
    return volume.id + " · " + vyra::VyraByteFormatter::format(volume.usedBytes);
}

std::string snapshotDisclosureLabel(const PartitionContainerHealth& container, vyra::VyraLanguage language) {
    const auto count = container.localSnapshotDates.size();
    return studioText(fmt::format("Inspect {} Local APFS Snapshot Timestamp(s)", count),
                         fmt::format("{} Yerel APFS Snapshot Zaman Damgasını Göster", count), language);
}

std::vector<std::string> shownSnapshotLines(const PartitionContainerHealth& container) {
    std::vector<std::string> lines;
    for (const auto& date : container.localSnapshotDates) {
        // Tested before adding, so a thirteenth date ends the loop with twelve lines; an empty
        // list gives none.
        if (lines.size() == snapshotLinesShown) break;
        lines.push_back("• " + date);
    }
    return lines;
}

}  // namespace drevon::app
