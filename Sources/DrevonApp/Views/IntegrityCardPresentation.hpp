#pragma once
// The rules the integrity tab's test cards share, without widgets: the colours of a verdict and of a run's
// figures, which texts a card shows in which language, and what its volume row offers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "FerrowCore/Models/DiskVolumeInfo.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {


// The accent when the result passed, the alert red otherwise.
vyra::VyraColor integrityVerdictColor(bool passed);
// The accent until the run has seen a problem (a mismatch, a corrupted block), the plain red from the first one.
vyra::VyraColor integrityFigureColor(std::int64_t problemsSeen);

// "32 MiB": a size picker's entry, the same in every language.
std::string integritySizeEntry(std::int64_t megabytes);

// How a card names a volume in its row.
struct IntegrityVolumeWording {
    // The text shown instead of a picker when fewer than two volumes are offered.
    std::function<std::string(const ferrow::DiskVolumeInfo&)> fixedText;
    // The text of the volume's picker entry.
    std::function<std::string(const ferrow::DiskVolumeInfo&)> entryText;
    // Only the cards that write to the volume warn that it is read-only.
    bool writesToVolume = false;
};

struct IntegrityVolumeEntry {
    std::string id;
    std::string text;

    bool operator==(const IntegrityVolumeEntry&) const = default;
};

// What a card's volume row shows.
struct IntegrityVolumeRowModel {
    // With an active volume, or while the card's test runs: a running test keeps its Stop even when the volumes
    // it was started from are gone.
    bool isShown = false;
    // With fewer than two offered volumes; empty while no volume is active.
    std::string fixedText;
    // With two or more, in the offered order.
    std::vector<IntegrityVolumeEntry> entries;
    std::string selectedID;
    bool showsReadOnlyTag = false;
    bool isRunning = false;

    bool showsPicker() const { return !entries.empty(); }
    bool operator==(const IntegrityVolumeRowModel&) const = default;
};

IntegrityVolumeRowModel integrityVolumeRow(const std::vector<ferrow::DiskVolumeInfo>& offered,
                                           const std::optional<ferrow::DiskVolumeInfo>& active, bool isRunning,
                                           const IntegrityVolumeWording& wording);

}  // namespace drevon::app
