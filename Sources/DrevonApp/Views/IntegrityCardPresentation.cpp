/*
 * Works out colours, size texts and the volume row's model from plain values, without touching
 * widgets or the view model. integrityVolumeRow fills the model in stages and returns early.
 */
#include "DrevonApp/Views/IntegrityCardPresentation.hpp"

#include <fmt/format.h>

#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app {

vyra::VyraColor integrityVerdictColor(bool passed) {
    return passed ? SmartVisualStyle::accent() : StudioColors::alertRed();
}

vyra::VyraColor integrityFigureColor(std::int64_t problemsSeen) {
    // The count 0 gives the accent, 1 already gives red.
    return problemsSeen < 1 ? SmartVisualStyle::accent() : StudioColors::red();
}

std::string integritySizeEntry(std::int64_t megabytes) { return fmt::format("{} MiB", megabytes); }

IntegrityVolumeRowModel integrityVolumeRow(const std::vector<ferrow::DiskVolumeInfo>& offered,
                                           const std::optional<ferrow::DiskVolumeInfo>& active, bool isRunning,
                                           const IntegrityVolumeWording& wording) {
    IntegrityVolumeRowModel row;
    row.isRunning = isRunning;
    row.isShown = active.has_value() || isRunning;
    // A run whose volume has gone ends here with isShown and isRunning true and the rest at
    // defaults, so the row can still offer Stop.
    if (!active) return row;
    row.selectedID = active->id;
    row.showsReadOnlyTag = wording.writesToVolume && active->isReadOnly;
    // One offered volume, or none, gives fixed text; two give two entries and leave fixedText
    // empty.
    if (offered.size() < 2) {
        row.fixedText = wording.fixedText(*active);
        return row;
    }
    for (const auto& volume : offered) row.entries.push_back({volume.id, wording.entryText(volume)});
    return row;
}

}  // namespace drevon::app
