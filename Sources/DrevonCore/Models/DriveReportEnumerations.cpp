/*
 * Maps the enumerations of drive findings to text and back. Each enumeration has one constexpr
 * table of raw strings: rawValue() looks a value up in it and fromRawValue() searches the same
 * rows for the text, so the two directions cannot drift apart. Separate label tables hold display
 * text that may be reworded without changing the raw strings. Only the grading of a score and the
 * label of a telemetry source decide anything beyond a lookup.
 */
#include "DrevonCore/Models/DriveReportEnumerations.hpp"

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/RawEnum.hpp"

namespace drevon {
namespace {

// One row's text in both languages. The members are views that own nothing, so they must point at
// text that lasts as long as the program, as the string literals below do.
struct Labels {
    std::string_view en;
    std::string_view tr;
};

constexpr auto severityTable = host::makeRawTable<SmartAttributeSeverity, std::string_view>({
    {SmartAttributeSeverity::ok, "ok"},
    {SmartAttributeSeverity::advisory, "advisory"},
    {SmartAttributeSeverity::warning, "warning"},
    {SmartAttributeSeverity::critical, "critical"},
});

// Rows follow the declaration order of the enumeration in the header, as in the other tables here;
// a new category needs a row both here and in categoryLabels.
constexpr auto categoryTable = host::makeRawTable<SmartAttributeCategory, std::string_view>({
    {SmartAttributeCategory::reliability, "reliability"},
    {SmartAttributeCategory::wear, "wear"},
    {SmartAttributeCategory::temperature, "temperature"},
    {SmartAttributeCategory::interface, "interface"},
    {SmartAttributeCategory::usage, "usage"},
    {SmartAttributeCategory::power, "power"},
});
// Held at namespace scope because allCases() returns a reference to it; an array local to that
// function would be gone before the caller could read it.
constexpr auto categoryCases = categoryTable.allCases();
constexpr auto categoryLabels = host::makeRawTable<SmartAttributeCategory, Labels>({
    {SmartAttributeCategory::reliability, {"Reliability", "Güvenilirlik"}},
    {SmartAttributeCategory::wear, {"Endurance / Wear", "Ömür / Aşınma"}},
    {SmartAttributeCategory::temperature, {"Thermal", "Sıcaklık"}},
    {SmartAttributeCategory::interface, {"Cable / Bus", "Kablo / Veri Yolu"}},
    {SmartAttributeCategory::usage, {"Usage", "Kullanım"}},
    {SmartAttributeCategory::power, {"Power", "Güç"}},
});

constexpr auto gradeTable = host::makeRawTable<DriveHealthGrade, std::string_view>({
    {DriveHealthGrade::excellent, "excellent"},
    {DriveHealthGrade::good, "good"},
    {DriveHealthGrade::warning, "warning"},
    {DriveHealthGrade::critical, "critical"},
    {DriveHealthGrade::failing, "failing"},
    {DriveHealthGrade::unknown, "unknown"},
});
constexpr auto gradeCases = gradeTable.allCases();
// The label of "unknown" tells the reader why there is no grade instead of repeating the raw word,
// so these labels cannot stand in for raw values when text is parsed.
constexpr auto gradeLabels = host::makeRawTable<DriveHealthGrade, Labels>({
    {DriveHealthGrade::excellent, {"Excellent", "Mükemmel"}},
    {DriveHealthGrade::good, {"Good", "İyi"}},
    {DriveHealthGrade::warning, {"Warning", "Uyarı"}},
    {DriveHealthGrade::critical, {"Critical", "Kritik Risk"}},
    {DriveHealthGrade::failing, {"Failing", "Arızalı"}},
    {DriveHealthGrade::unknown, {"S.M.A.R.T. Unavailable", "S.M.A.R.T. Desteksiz"}},
});

// These strings are both the parsed form and the English display text. Rewording one for display
// also changes what fromRawValue() accepts, so text saved under the old wording would no longer
// match its row.
constexpr auto mediumTable = host::makeRawTable<DriveMediumKind, std::string_view>({
    {DriveMediumKind::nvmeSSD, "NVMe SSD"},
    {DriveMediumKind::sataSSD, "SATA SSD"},
    {DriveMediumKind::hdd, "Mechanical HDD"},
    {DriveMediumKind::usbFlash, "USB / SD Flash"},
    {DriveMediumKind::virtualImage, "Disk Image"},
    {DriveMediumKind::unknown, "Storage"},
});
constexpr auto mediumLabelsTR = host::makeRawTable<DriveMediumKind, std::string_view>({
    {DriveMediumKind::nvmeSSD, "NVMe SSD"},
    {DriveMediumKind::sataSSD, "SATA SSD"},
    {DriveMediumKind::hdd, "Mekanik HDD"},
    {DriveMediumKind::usbFlash, "USB / SD Bellek"},
    {DriveMediumKind::virtualImage, "Disk İmajı"},
    {DriveMediumKind::unknown, "Depolama"},
});

// As with the medium, the raw string serves as English text too, except for diskutilBasic, which
// labelEN() replaces.
constexpr auto sourceTable = host::makeRawTable<SmartTelemetrySource, std::string_view>({
    {SmartTelemetrySource::nativeIOKitNVMe, "IOKit NVMe Log 0x02"},
    {SmartTelemetrySource::nativeIOKitATA, "IOKit ATA S.M.A.R.T."},
    {SmartTelemetrySource::smartctlJSON, "smartctl SAT/ATA"},
    {SmartTelemetrySource::diskutilBasic, "macOS diskutil"},
    {SmartTelemetrySource::unavailableUSBBridge, "Kernel I/O & USB Telemetry"},
});
constexpr auto sourceLabelsTR = host::makeRawTable<SmartTelemetrySource, std::string_view>({
    {SmartTelemetrySource::nativeIOKitNVMe, "Yerel IOKit NVMe (0x02)"},
    {SmartTelemetrySource::nativeIOKitATA, "Yerel IOKit ATA S.M.A.R.T."},
    {SmartTelemetrySource::smartctlJSON, "smartctl ATA/SAT"},
    {SmartTelemetrySource::diskutilBasic, "Çekirdek Telemetrisi (diskutil)"},
    {SmartTelemetrySource::unavailableUSBBridge, "Çekirdek G/Ç & USB Telemetri"},
});

// The raw strings are also what id() in the header returns for a tab, so they work as identifiers
// and not as titles.
constexpr auto tabTable = host::makeRawTable<DrevonTab, std::string_view>({
    {DrevonTab::healthOverview, "healthOverview"},
    {DrevonTab::surfaceScan, "surfaceScan"},
    {DrevonTab::integrityAndStress, "integrityAndStress"},
    {DrevonTab::historyAndReports, "historyAndReports"},
    {DrevonTab::settings, "settings"},
});
constexpr auto tabCases = tabTable.allCases();

}  // namespace

std::string_view rawValue(SmartAttributeSeverity severity) { return severityTable.raw(severity); }
// Overloads cannot differ by return type alone, so the empty-handed tag argument picks the
// enumeration to parse into. The result is optional, and the caller has to decide what unmatched
// text means.
std::optional<SmartAttributeSeverity> fromRawValue(host::Tag<SmartAttributeSeverity>, std::string_view raw) {
    return severityTable.find(raw);
}

std::string_view rawValue(SmartAttributeCategory category) { return categoryTable.raw(category); }
std::optional<SmartAttributeCategory> fromRawValue(host::Tag<SmartAttributeCategory>, std::string_view raw) {
    return categoryTable.find(raw);
}
// The length is part of the return type: a seventh category means changing the 6 here and in the
// header along with the table.
const std::array<SmartAttributeCategory, 6>& allCases(host::Tag<SmartAttributeCategory>) { return categoryCases; }
std::string_view labelEN(SmartAttributeCategory category) { return categoryLabels.raw(category).en; }
std::string_view labelTR(SmartAttributeCategory category) { return categoryLabels.raw(category).tr; }

std::string_view rawValue(DriveHealthGrade grade) { return gradeTable.raw(grade); }
std::optional<DriveHealthGrade> fromRawValue(host::Tag<DriveHealthGrade>, std::string_view raw) {
    return gradeTable.find(raw);
}
const std::array<DriveHealthGrade, 6>& allCases(host::Tag<DriveHealthGrade>) { return gradeCases; }
std::string_view labelEN(DriveHealthGrade grade) { return gradeLabels.raw(grade).en; }
std::string_view labelTR(DriveHealthGrade grade) { return gradeLabels.raw(grade).tr; }

// The ranges meet without gaps because the score is a whole number: 90 is excellent, 89 good, 74
// warning and 49 critical. A fractional score would have to be rounded before the call.
DriveHealthGrade driveHealthGradeFrom(std::optional<std::int64_t> score) {
    // Absence is settled before any comparison, which keeps a drive nobody could score apart from
    // one that scored 0.
    if (!score) return DriveHealthGrade::unknown;
    const std::int64_t s = *score;
    if (s >= 90 && s <= 100) return DriveHealthGrade::excellent;
    if (s >= 75 && s <= 89) return DriveHealthGrade::good;
    if (s >= 50 && s <= 74) return DriveHealthGrade::warning;
    if (s >= 1 && s <= 49) return DriveHealthGrade::critical;
    // Reached by what no range took: 0, negatives and values above 100. A score of 101 misses the
    // first range through its upper bound and then misses the others too, so it ends here and not
    // at excellent.
    return DriveHealthGrade::failing;
}

std::string_view rawValue(DriveMediumKind kind) { return mediumTable.raw(kind); }
std::optional<DriveMediumKind> fromRawValue(host::Tag<DriveMediumKind>, std::string_view raw) {
    return mediumTable.find(raw);
}
std::string_view labelTR(DriveMediumKind kind) { return mediumLabelsTR.raw(kind); }

std::string_view rawValue(SmartTelemetrySource source) { return sourceTable.raw(source); }
std::optional<SmartTelemetrySource> fromRawValue(host::Tag<SmartTelemetrySource>, std::string_view raw) {
    return sourceTable.find(raw);
}
// The disk utility's overall status is what a simulated machine recorded; on this Linux machine the same facts
// come from the kernel's block layer, and the label names where a user can find them.
std::string_view labelEN(SmartTelemetrySource source) {
    // Only this one source depends on the machine. rawValue() stays the same everywhere, so text
    // written on one kind of machine still parses on the other.
    if (source != SmartTelemetrySource::diskutilBasic) return rawValue(source);
    return host::isSimulatedMachine() ? "diskutil" : "Linux kernel (sysfs)";
}
std::string_view labelTR(SmartTelemetrySource source) {
    // The table's own diskutil row is therefore used only on a simulated machine; the other
    // sources read their rows on either kind.
    if (source == SmartTelemetrySource::diskutilBasic && !host::isSimulatedMachine()) return "Linux çekirdeği (sysfs)";
    return sourceLabelsTR.raw(source);
}

std::string_view rawValue(DrevonTab tab) { return tabTable.raw(tab); }
std::optional<DrevonTab> fromRawValue(host::Tag<DrevonTab>, std::string_view raw) { return tabTable.find(raw); }
// The array keeps the table's row order, which matches the sidebar order declared in the header.
const std::array<DrevonTab, 5>& allCases(host::Tag<DrevonTab>) { return tabCases; }

}  // namespace drevon
