/*
 * Works out what the first-aid card displays for a volume and for a verification report, as plain
 * strings, colours and a span. The colour, symbol and capsule text of a report all test
 * wasNotChecked() before passed, so the three always describe the same verdict.
 */
#include "DrevonApp/Views/FirstAidCardPresentation.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "FerrowCore/Models/DiskFileSystemKind.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app::FirstAidCardPresentation {

std::string volumeSymbol(const ferrow::DiskVolumeInfo& volume) {
    return volume.isBootVolume ? "internaldrive.fill" : "externaldrive.fill";
}

std::string detailsLine(const ferrow::DiskVolumeInfo& volume) {
    std::string line;
    // A volume without a mount point contributes an empty string here, which the loop then skips.
    for (const auto& part : {volume.id, std::string(ferrow::rawValue(volume.fileSystem)), volume.mountPoint.value_or(""),
                             vyra::VyraByteFormatter::format(volume.totalBytes)}) {
        if (part.empty()) continue;
        // The separator goes before a part and only once the line has text, so a skipped part
        // never leaves a stray one.
        if (!line.empty()) line += " · ";
        line += part;
    }
    return line;
}

std::span<const VolumeVerifyReport> shownReports(const std::vector<VolumeVerifyReport>& reports) {
    // first() requires a count within the span, hence the minimum: two reports give two, ten give
    // three. Reports are taken from the front, so the vector must be ordered newest first, and it
    // must outlive the returned span.
    return std::span(reports).first(std::min(reports.size(), reportsShown));
}

vyra::VyraColor reportColor(const VolumeVerifyReport& report) {
    // Takes precedence over passed, so a check that could not run is not coloured as a failure.
    if (report.wasNotChecked()) return StudioColors::orange();
    return report.passed ? SmartVisualStyle::accent() : StudioColors::red();
}

std::string reportSymbol(const VolumeVerifyReport& report) {
    if (report.wasNotChecked()) return "exclamationmark.triangle.fill";
    return report.passed ? "checkmark.circle.fill" : "xmark.octagon.fill";
}

std::string elapsedText(double seconds) { return fmt::format("({:.1f}s)", seconds); }

std::string verdictCapsuleText(const VolumeVerifyReport& report, vyra::VyraLanguage language) {
    if (report.wasNotChecked()) return studioText("NOT CHECKED", "KONTROL EDİLMEDİ", language);
    return report.passed ? studioText("PASSED", "SAĞLAM", language) : studioText("ISSUES FOUND", "SORUN VAR", language);
}

}  // namespace drevon::app::FirstAidCardPresentation
