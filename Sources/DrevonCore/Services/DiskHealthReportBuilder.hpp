#pragma once
// The drive health report in two forms: a self-contained HTML page (dark, inline styles, no scripts,
// no external resources) and the machine-readable JSON bundle. Both are built in memory; writing
// or printing them is the caller's business.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "DrevonCore/Services/DriveUserNote.hpp"
#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::DiskHealthReportBuilder {

// The whole page. Turkish selects the Turkish texts; every other language gives the English report.
// Notes are looked up by stable drive key. Never fails.
std::string buildHTML(const std::vector<DriveDiagnosticReport>& reports,
                      const std::optional<SurfaceScanSummary>& surfaceScan,
                      const std::optional<VolumeVerifyReport>& volumeVerify,
                      const std::optional<ThermalStressResult>& thermalStress,
                      const std::vector<ProcessDiskIOItem>& topWriters,
                      const std::map<std::string, DriveUserNote>& driveNotes, vyra::VyraLanguage language,
                      std::chrono::system_clock::time_point generatedAt = std::chrono::system_clock::now());

// The page of a storage audit: its grade and figures as the text and Markdown forms give them, then the page of
// its drives and top writers.
std::string buildAuditHTML(const SystemStorageAuditReport& audit, vyra::VyraLanguage language,
                           std::chrono::system_clock::time_point generatedAt = std::chrono::system_clock::now());

// The JSON bundle's document; scripts and fleet tools read its keys.
struct BundleExport {
    std::chrono::system_clock::time_point generatedAt{};
    std::vector<DriveDiagnosticReport> drives;
    std::optional<SurfaceScanSummary> surfaceScan;
    std::optional<VolumeVerifyReport> volumeVerify;
    std::optional<ThermalStressResult> thermalStress;

    bool operator==(const BundleExport&) const = default;
};

void toJson(host::Json& out, const BundleExport& value);
void fromJson(const host::Json& in, BundleExport& value);

// UTF-8 JSON, pretty-printed with sorted keys and ISO-8601 dates, absent results left out. Throws
// host::JsonEncodeError when a value cannot be encoded (a number that is not finite, for one):
// such a value is refused, never written as null.
std::vector<std::uint8_t> buildJSONData(
    const std::vector<DriveDiagnosticReport>& reports, const std::optional<SurfaceScanSummary>& surfaceScan,
    const std::optional<VolumeVerifyReport>& volumeVerify, const std::optional<ThermalStressResult>& thermalStress,
    std::chrono::system_clock::time_point generatedAt = std::chrono::system_clock::now());

// &, <, >, " and ' as character references ("&" first), tabs and line breaks too (no line of the page is broken by
// the text), every other control character as U+FFFD.
// Every text from a device, the system or the user passes through here before it enters the page.
std::string escapeHTML(std::string_view text);

}  // namespace drevon::DiskHealthReportBuilder
