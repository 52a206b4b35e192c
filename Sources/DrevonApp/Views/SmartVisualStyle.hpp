#pragma once
// The studio's own colours: two accents and one colour for each health grade, attribute severity, surface latency
// tier and scan speed tier. sRGB, opaque unless said otherwise.

#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app::SmartVisualStyle {

const vyra::VyraColor& accent();
const vyra::VyraColor& secondaryAccent();

vyra::VyraColor color(DriveHealthGrade grade);
vyra::VyraColor color(SmartAttributeSeverity severity);
// An untested cell is white at 8 %.
vyra::VyraColor color(SurfaceLatencyTier tier);
vyra::VyraColor color(ScanSpeedTier tier);

}  // namespace drevon::app::SmartVisualStyle
