#pragma once
// What the first-aid card shows, without widgets: the lines of a volume row and of a verification report.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "FerrowCore/Models/DiskVolumeInfo.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app::FirstAidCardPresentation {

inline constexpr std::size_t reportsShown = 3;

// The internal drive for the boot volume, the external one for every other volume, whatever the bus.
std::string volumeSymbol(const ferrow::DiskVolumeInfo& volume);
// "sdb1 · Linux · /media/usb · 64.0 GB", the same in every language; an absent part (an
// unmounted volume's mount point) is left out with its separator.
std::string detailsLine(const ferrow::DiskVolumeInfo& volume);

// The newest reports, at most three.
std::span<const VolumeVerifyReport> shownReports(const std::vector<VolumeVerifyReport>& reports);
// The accent for a passed report, orange for one that could not check, the plain red otherwise.
vyra::VyraColor reportColor(const VolumeVerifyReport& report);
std::string reportSymbol(const VolumeVerifyReport& report);
// "(12.4s)"
std::string elapsedText(double seconds);
std::string verdictCapsuleText(const VolumeVerifyReport& report, vyra::VyraLanguage language);

}  // namespace drevon::app::FirstAidCardPresentation
