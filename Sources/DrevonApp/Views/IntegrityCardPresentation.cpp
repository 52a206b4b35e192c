#include "DrevonApp/Views/IntegrityCardPresentation.hpp"

#include <fmt/format.h>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace IntegrityCardColors {

const vyra::VyraColor& alertRed() {
    static const vyra::VyraColor color{0.96, 0.26, 0.29, 1};
    return color;
}

const vyra::VyraColor& standardRed() {
    static const vyra::VyraColor color{1.0, 0.23, 0.19, 1};
    return color;
}

const vyra::VyraColor& standardOrange() {
    static const vyra::VyraColor color{1.0, 0.58, 0.0, 1};
    return color;
}

}  // namespace IntegrityCardColors

vyra::VyraColor integrityVerdictColor(bool passed) {
    return passed ? SmartVisualStyle::accent() : IntegrityCardColors::alertRed();
}

vyra::VyraColor integrityFigureColor(std::int64_t problemsSeen) {
    return problemsSeen < 1 ? SmartVisualStyle::accent() : IntegrityCardColors::standardRed();
}

std::string integritySizeEntry(std::int64_t megabytes) { return fmt::format("{} MiB", megabytes); }

IntegrityVolumeRowModel integrityVolumeRow(const std::vector<ferrow::DiskVolumeInfo>& offered,
                                           const std::optional<ferrow::DiskVolumeInfo>& active, bool isRunning,
                                           const IntegrityVolumeWording& wording) {
    IntegrityVolumeRowModel row;
    row.isRunning = isRunning;
    row.isShown = active.has_value() || isRunning;
    if (!active) return row;
    row.selectedID = active->id;
    row.showsReadOnlyTag = wording.writesToVolume && active->isReadOnly;
    if (offered.size() < 2) {
        row.fixedText = wording.fixedText(*active);
        return row;
    }
    for (const auto& volume : offered) row.entries.push_back({volume.id, wording.entryText(volume)});
    return row;
}

}  // namespace drevon::app
