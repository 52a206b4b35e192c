#pragma once
// The pieces the health report page is assembled from. Internal to the report builder; each returns
// finished markup with every outside text already escaped.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "DrevonCore/Services/DriveUserNote.hpp"

namespace drevon::DiskHealthReportBuilder::fragments {

// A label in the report's two languages; the report picks one directly, without the text lookup.
struct ReportLabel {
    std::string_view en;
    std::string_view tr;

    std::string_view in(bool turkish) const { return turkish ? tr : en; }
};

// "—": what the report shows for a value that is absent.
inline constexpr std::string_view absentValue = "\u2014";

// One figure of a metrics grid: its label above its value, both already markup.
std::string metric(std::string_view label, std::string_view value);

// One card per drive, ending with "\n</section>".
std::string driveCard(const DriveDiagnosticReport& report, const std::map<std::string, DriveUserNote>& driveNotes,
                      bool turkish);

// The card's root-cause block, its early-failure alerts (empty without alerts) and its attribute table.
std::string faultBlock(const DriveDiagnosticReport& report, bool turkish);
std::string alertBlock(const std::vector<FailurePredictionAlert>& alerts, bool turkish);
std::string attributeBlock(const DriveDiagnosticReport& report, bool turkish);

// Colour of a severity in fault pillars and attribute pills.
std::string_view severityColour(SmartAttributeSeverity severity);

// The test sections after the cards; each is placed only when its input exists.
std::string surfaceSection(const SurfaceScanSummary& scan, bool turkish);
std::string verificationSection(const VolumeVerifyReport& report, bool turkish);
std::string stressSection(const ThermalStressResult& result, bool turkish);
// The audit's grade, what it does not cover, its finding counts, kernel errors and panics, and its actions.
std::string auditSection(const SystemStorageAuditReport& audit, bool turkish);
// Empty for an empty list; lists the first 10 writers.
std::string writersSection(const std::vector<ProcessDiskIOItem>& writers, bool turkish);

// The latency heat-map: 14-pixel cells at a 17-pixel pitch, 32 to a row, drawn at most 220 pixels
// high. Empty for no cells.
std::string renderSurfaceHeatmapSVG(const std::vector<SurfaceLatencyTier>& tiers);

}  // namespace drevon::DiskHealthReportBuilder::fragments
