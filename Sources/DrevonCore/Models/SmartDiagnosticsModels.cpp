#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "DrevonCore/Models/MeasuredPerformanceScore.hpp"
#include "DrevonCore/Models/UnreadJsonValues.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon {
namespace {

// The named bits of the NVMe critical-warning byte, from bit 0 up.
struct WarningBit {
    // Holds exactly one set bit, so that entries are tested independently of each other.
    std::uint8_t mask;
    // Both texts are views of string literals, which last as long as the program.
    std::string_view en;
    std::string_view tr;
};
// Descriptions come out in the order of this table. Bits 5 to 7 have no entry, so a mask of 0x20
// is nonzero and still yields no description.
constexpr WarningBit warningBits[] = {
    {0x01, "Available spare flash blocks dropped below manufacturer threshold",
     "Kullanılabilir yedek flash blokları üretici eşiğinin altına düştü"},
    {0x02, "Temperature exceeded critical threshold", "Disk sıcaklığı kritik sınırı aştı"},
    {0x04, "NVM subsystem reliability degraded due to media/internal errors",
     "Medya/iç hatalar nedeniyle SSD güvenilirliği düştü"},
    {0x08, "Media has entered emergency Read-Only protection mode",
     "Disk acil Salt-Okunur (Read-Only) koruma moduna geçti"},
    {0x10, "Volatile memory backup device failed", "Geçici bellek yedekleme devresi arızalandı"},
};

// "40 °C (Sensörler: 40°C, 47°C)" as English says it: "40 °C (Sensors: 40°C, 47°C)".
std::string sensorsInEnglish(const std::string& value) {
    // The text holds a letter that takes two bytes in UTF-8. Both find and size count bytes, so
    // the cut below lands right after the phrase.
    constexpr std::string_view turkish = "(Sensörler: ";
    const auto at = value.find(turkish);
    // A value without the sensor list, such as a lone temperature, passes through unchanged.
    if (at == std::string::npos) return value;
    return value.substr(0, at) + "(Sensors: " + value.substr(at + turkish.size());
}

// The pick chooses the language, so both lists follow the same bits and order. A mask of 0x05
// gives the spare-blocks text and then the reliability text; 0 gives an empty list.
template <class Pick>
std::vector<std::string> activeDescriptions(std::uint8_t rawMask, Pick pick) {
    std::vector<std::string> out;
    for (const auto& bit : warningBits) {
        if ((rawMask & bit.mask) != 0) out.emplace_back(pick(bit));
    }
    return out;
}

// NaN needs its own test because it compares false with everything and would slip past the check
// for less than 0.
double nonNegativeBytes(double bytes) { return std::isnan(bytes) || bytes < 0 ? 0.0 : bytes; }

// One list of members serves both JSON directions, so the two can never drift apart.
template <class Coder, class Record>
void attributeMembers(Coder&& coder, Record& v) {
    // Record is deduced as const when writing and as a plain type when reading, so one chain
    // serves both. Each call returns something that can be called again with the next key. The
    // strings are the stored format: a renamed key no longer matches records written earlier.
    coder("id", v.id)("attributeID", v.attributeID)("code", v.code)("nameEN", v.nameEN)("nameTR", v.nameTR)(
        "category", v.category)("rawValue", v.rawValue)("formattedValue", v.formattedValue)(
        "normalizedValue", v.normalizedValue)("worstValue", v.worstValue)("threshold", v.threshold)(
        "isPreFail", v.isPreFail)("severity", v.severity)("explanationEN", v.explanationEN)(
        "explanationTR", v.explanationTR)("remediationEN", v.remediationEN)("remediationTR", v.remediationTR);
}

// Alerts have no members that can be unread, so both directions use this list as it stands.
template <class Coder, class Record>
void alertMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("severity", v.severity)("titleEN", v.titleEN)("titleTR", v.titleTR)("detailEN", v.detailEN)(
        "detailTR", v.detailTR)("actionEN", v.actionEN)("actionTR", v.actionTR)("suggestPelorin", v.suggestPelorin);
}

// The critical warning and the sampling time go through the coder like the plain numbers; the
// warning's own functions below store it as an object holding its mask.
template <class Coder, class Record>
void nvmeMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("bsdName", v.bsdName)("modelName", v.modelName)("serialNumber", v.serialNumber)(
        "firmwareRevision", v.firmwareRevision)("criticalWarning", v.criticalWarning)(
        "compositeTempCelsius", v.compositeTempCelsius)("sensorTempsCelsius", v.sensorTempsCelsius)(
        "availableSparePercent", v.availableSparePercent)("availableSpareThreshold", v.availableSpareThreshold)(
        "percentageUsed", v.percentageUsed)("totalBytesRead", v.totalBytesRead)(
        "totalBytesWritten", v.totalBytesWritten)("hostReadCommands", v.hostReadCommands)(
        "hostWriteCommands", v.hostWriteCommands)("controllerBusyMinutes", v.controllerBusyMinutes)(
        "powerCycles", v.powerCycles)("powerOnHours", v.powerOnHours)("unsafeShutdowns", v.unsafeShutdowns)(
        "mediaErrors", v.mediaErrors)("errorLogEntries", v.errorLogEntries)(
        "warningTempMinutes", v.warningTempMinutes)("criticalTempMinutes", v.criticalTempMinutes)(
        "thermalMgmtTemp1Count", v.thermalMgmtTemp1Count)("thermalMgmtTemp2Count", v.thermalMgmtTemp2Count)(
        "sampledAt", v.sampledAt);
}

// Writes the grade as stored in the report; the report's toJson writes that key a second time with
// the grade that may be shown.
template <class Coder, class Record>
void reportMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("physicalDisk", v.physicalDisk)("mediumKind", v.mediumKind)(
        "firmwareRevision", v.firmwareRevision)("serialNumber", v.serialNumber)("trimSupported", v.trimSupported)(
        "smartSource", v.smartSource)("smartStatusRaw", v.smartStatusRaw)("healthScore", v.healthScore)(
        "performanceScore", v.performanceScore)("healthGrade", v.healthGrade)(
        "temperatureCelsius", v.temperatureCelsius)("wearPercent", v.wearPercent)(
        "totalBytesWritten", v.totalBytesWritten)("totalBytesRead", v.totalBytesRead)(
        "powerOnHours", v.powerOnHours)("powerCycles", v.powerCycles)("unsafeShutdowns", v.unsafeShutdowns)(
        "mediaAndBadSectorCount", v.mediaAndBadSectorCount)("pendingSectorCount", v.pendingSectorCount)(
        "reallocatedSectorCount", v.reallocatedSectorCount)("crcInterfaceErrorCount", v.crcInterfaceErrorCount)(
        "estimatedRemainingDays", v.estimatedRemainingDays)("estimatedDailyWriteGB", v.estimatedDailyWriteGB)(
        "nvmeTelemetry", v.nvmeTelemetry)("kernelTelemetry", v.kernelTelemetry)(
        "loggedKernelErrors", v.loggedKernelErrors)("usbBridge", v.usbBridge)(
        "partitionHealth", v.partitionHealth)("hardwareCapabilities", v.hardwareCapabilities)(
        "attributes", v.attributes)("earlyFailureWarnings", v.earlyFailureWarnings)(
        "recommendationsEN", v.recommendationsEN)("recommendationsTR", v.recommendationsTR)(
        "sampledAt", v.sampledAt);
}

// Compares by the order of the enumerators, so a new severity has to be declared at its rank.
bool isWarningOrWorse(SmartAttributeSeverity severity) { return severity >= SmartAttributeSeverity::warning; }

// A row whose counter the source does not keep has neither a raw value nor a verdict.
const std::vector<unreadjson::StandIn>& unreportedRowStandIns() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The keys are the two that the row's toJson can mark as unread.
    static const std::vector<unreadjson::StandIn> standIns{{"rawValue", 0}, {"severity", "ok"}};
    return standIns;
}

// The drive's counters that nobody read: a 0 there is no count. A count above 0 came from somewhere (a scan,
// the kernel) and is kept.
std::vector<std::string> unreadCounterKeys(const DriveDiagnosticReport& v) {
    // Example: a source without drive counters, 3 pending sectors and 0 for the rest. The pending
    // count is kept, while the media, reallocated and interface counts are named as unread.
    std::vector<std::string> keys;
    if (!v.hasSectorCount()) keys.emplace_back("mediaAndBadSectorCount");
    // From a source that delivers counters a 0 is a real count, so nothing more is named.
    if (v.hasDriveCounters()) return keys;
    // The braced list deduces a single pair type, so the three counters must share one type.
    for (const auto& [key, count] : {std::pair{"pendingSectorCount", v.pendingSectorCount},
                                     std::pair{"reallocatedSectorCount", v.reallocatedSectorCount},
                                     std::pair{"crcInterfaceErrorCount", v.crcInterfaceErrorCount}}) {
        if (count == 0) keys.emplace_back(key);
    }
    return keys;
}

const std::vector<unreadjson::StandIn>& unreadCounterStandIns() {
    static const std::vector<unreadjson::StandIn> standIns{{"mediaAndBadSectorCount", 0},
                                                           {"pendingSectorCount", 0},
                                                           {"reallocatedSectorCount", 0},
                                                           {"crcInterfaceErrorCount", 0}};
    return standIns;
}

}  // namespace

// ---- Attribute rows and early-failure alerts ----

bool SmartAttributeItem::hasVerdict() const {
    // Searches for the English notes anywhere in the value, so they must be stored in English,
    // whatever language is shown later. A row that was not reported fails at the first test.
    return wasReported() && formattedValue.find(kSectorSizeNotRead.en) == std::string::npos &&
           formattedValue.find(kPartitionTableNotRead.en) == std::string::npos;
}

// The marks come after the members because they replace what the list has just written. An
// unreported row gets both marks, since hasVerdict also requires wasReported; a row whose sector
// size was not read keeps its raw value and loses only the severity.
void toJson(host::Json& out, const SmartAttributeItem& v) {
    attributeMembers(host::JsonObjectWriter{out}, v);
    if (!v.wasReported()) unreadjson::markUnread(out, {"rawValue"});
    if (!v.hasVerdict()) unreadjson::markUnread(out, {"severity"});
}

// The local storage outlives the reader, which works on the result of withStandIns.
void fromJson(const host::Json& in, SmartAttributeItem& v) {
    host::Json storage;
    attributeMembers(host::JsonObjectReader{unreadjson::withStandIns(in, unreportedRowStandIns(), storage)}, v);
}

// Gives hours alone below one day, days and hours below 365 days (8760 hours), and years from
// there on. 100 hours become "100 h (4d 4h)". In the Turkish forms "s" marks hours and "g" days.
std::string powerOnHoursText(std::uint64_t hours, bool turkish) {
    if (hours < 24) return fmt::format("{} {}", hours, turkish ? "saat" : "h");
    if (hours < 8760) {
        return turkish ? fmt::format("{} s ({}g {}s)", hours, hours / 24, hours % 24)
                       : fmt::format("{} h ({}d {}h)", hours, hours / 24, hours % 24);
    }
    // The integer division drops the started day before the days are turned into years of 365.25
    // days: 10000 hours are 416 days, shown as 1.1 years.
    return fmt::sprintf(turkish ? "%llu s (%.1f yıl)" : "%llu h (%.1f yrs)", static_cast<unsigned long long>(hours),
                        static_cast<double>(hours / 24) / 365.25);
}

// The note for missing counters is tested first. Otherwise a power-on row without a reading would
// be rebuilt from its raw value and read "0 h".
std::string attributeValueIn(const SmartAttributeItem& row, bool turkish) {
    if (row.formattedValue == kCountersNotReportedEN) {
        return std::string(turkish ? kCountersNotReportedTR : kCountersNotReportedEN);
    }
    // Rebuilt from the raw count, so the language of the stored text does not matter.
    if (row.id == kPowerOnHoursRowID) return powerOnHoursText(row.rawValue, turkish);
    // Only English needs this step, as the sensor list is stored with its Turkish word; in Turkish
    // the row takes the general path below.
    if (row.id == kNvmeTemperatureRowID && !turkish) return sensorsInEnglish(row.formattedValue);
    return hardwareRowValueIn(row.formattedValue, turkish);
}

void toJson(host::Json& out, const FailurePredictionAlert& v) { alertMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, FailurePredictionAlert& v) { alertMembers(host::JsonObjectReader{in}, v); }

// ---- NVMe health log ----

std::vector<std::string> NVMeCriticalWarningFlags::activeDescriptionsEN() const {
    return activeDescriptions(rawMask, [](const WarningBit& bit) { return bit.en; });
}

std::vector<std::string> NVMeCriticalWarningFlags::activeDescriptionsTR() const {
    return activeDescriptions(rawMask, [](const WarningBit& bit) { return bit.tr; });
}

// Only the mask is stored; the descriptions are worked out from it on demand.
void toJson(host::Json& out, const NVMeCriticalWarningFlags& v) { host::JsonObjectWriter{out}("rawMask", v.rawMask); }
void fromJson(const host::Json& in, NVMeCriticalWarningFlags& v) { host::JsonObjectReader{in}("rawMask", v.rawMask); }

// Limits the values it is given: spare percentages to 0…100, wear to 0…255, byte totals to 0 or
// more. Wear may pass 100, so 130 stays 130 and 300 becomes 255. Temperatures and counters are
// taken as they come. The parameters hide the members of the same name and the strings and the
// list are moved from, so code added to the body must not read those parameters.
NVMeExtendedTelemetry::NVMeExtendedTelemetry(
    std::string id, std::optional<std::string> bsdName, std::string modelName, std::string serialNumber,
    std::string firmwareRevision, NVMeCriticalWarningFlags criticalWarning, std::int64_t compositeTempCelsius,
    std::vector<std::int64_t> sensorTempsCelsius, std::int64_t availableSparePercent,
    std::int64_t availableSpareThreshold, std::int64_t percentageUsed, double totalBytesRead, double totalBytesWritten,
    std::uint64_t hostReadCommands, std::uint64_t hostWriteCommands, std::uint64_t controllerBusyMinutes,
    std::uint64_t powerCycles, std::uint64_t powerOnHours, std::uint64_t unsafeShutdowns, std::uint64_t mediaErrors,
    std::uint64_t errorLogEntries, std::uint32_t warningTempMinutes, std::uint32_t criticalTempMinutes,
    std::uint32_t thermalMgmtTemp1Count, std::uint32_t thermalMgmtTemp2Count,
    std::chrono::system_clock::time_point sampledAt)
    : id(std::move(id)),
      bsdName(std::move(bsdName)),
      modelName(std::move(modelName)),
      serialNumber(std::move(serialNumber)),
      firmwareRevision(std::move(firmwareRevision)),
      criticalWarning(criticalWarning),
      compositeTempCelsius(compositeTempCelsius),
      sensorTempsCelsius(std::move(sensorTempsCelsius)),
      availableSparePercent(std::clamp<std::int64_t>(availableSparePercent, 0, 100)),
      availableSpareThreshold(std::clamp<std::int64_t>(availableSpareThreshold, 0, 100)),
      percentageUsed(std::clamp<std::int64_t>(percentageUsed, 0, 255)),
      totalBytesRead(nonNegativeBytes(totalBytesRead)),
      totalBytesWritten(nonNegativeBytes(totalBytesWritten)),
      hostReadCommands(hostReadCommands),
      hostWriteCommands(hostWriteCommands),
      controllerBusyMinutes(controllerBusyMinutes),
      powerCycles(powerCycles),
      powerOnHours(powerOnHours),
      unsafeShutdowns(unsafeShutdowns),
      mediaErrors(mediaErrors),
      errorLogEntries(errorLogEntries),
      warningTempMinutes(warningTempMinutes),
      criticalTempMinutes(criticalTempMinutes),
      thermalMgmtTemp1Count(thermalMgmtTemp1Count),
      thermalMgmtTemp2Count(thermalMgmtTemp2Count),
      sampledAt(sampledAt) {}

void toJson(host::Json& out, const NVMeExtendedTelemetry& v) { nvmeMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, NVMeExtendedTelemetry& v) { nvmeMembers(host::JsonObjectReader{in}, v); }

// ---- The drive report ----

std::string DriveDiagnosticReport::displayName() const {
    // An NVMe log with an empty model name does not count; the disk's own title is used instead.
    if (nvmeTelemetry && !nvmeTelemetry->modelName.empty()) return nvmeTelemetry->modelName;
    return physicalDisk.displayTitle();
}

// Either sign is enough: a grade of critical or failing, or a single critical alert under a better
// grade. Alerts that are only warnings do not count. It goes by the stored grade, not by
// shownGrade.
bool DriveDiagnosticReport::hasCriticalRisk() const {
    if (healthGrade == DriveHealthGrade::critical || healthGrade == DriveHealthGrade::failing) return true;
    return std::any_of(earlyFailureWarnings.begin(), earlyFailureWarnings.end(),
                       [](const FailurePredictionAlert& alert) { return alert.severity == SmartAttributeSeverity::critical; });
}

// Lists the sources whose zeros are real counts. A new source that reads the drive's counters must
// be added here, or its zeros are written as unread and its health score may be treated as an
// estimate.
bool DriveDiagnosticReport::hasDriveCounters() const {
    return smartSource == SmartTelemetrySource::nativeIOKitNVMe || smartSource == SmartTelemetrySource::nativeIOKitATA ||
           smartSource == SmartTelemetrySource::smartctlJSON;
}

// A count above 0 is evidence whatever the source: without drive counters, 2 is a count and 0 is
// not.
bool DriveDiagnosticReport::hasSectorCount() const {
    return hasDriveCounters() || mediaAndBadSectorCount > 0;
}

// Kernel telemetry can be present without its error counters, so both are checked.
bool DriveDiagnosticReport::hasKernelErrorCounters() const {
    return kernelTelemetry && kernelTelemetry->errorCountersReported;
}

// A log search that found 0 events does not count as evidence here.
bool DriveDiagnosticReport::hasLoggedKernelErrors() const {
    return loggedKernelErrors && loggedKernelErrors->count.events > 0;
}

// True only when a score exists and none of the three kinds of evidence backs it. Without a score
// there is no estimate to disown, so the answer is false.
bool DriveDiagnosticReport::healthRestsOnNothingRead() const {
    return healthScore.has_value() && !hasDriveCounters() && !hasKernelErrorCounters() && !hasLoggedKernelErrors();
}

// Goes with measuredHealthScore: a score of 100 with nothing read behind it is shown as an unknown
// grade and no score.
DriveHealthGrade DriveDiagnosticReport::shownGrade() const {
    return healthRestsOnNothingRead() ? DriveHealthGrade::unknown : healthGrade;
}

// Empty in two cases: the report has no score, or its score is only an estimate.
std::optional<std::int64_t> DriveDiagnosticReport::measuredHealthScore() const {
    return healthRestsOnNothingRead() ? std::nullopt : healthScore;
}

// Takes the first match in the disk's own order of volumes. Both the mounted flag and the mount
// point are required, so a returned volume has its mount point set.
std::optional<ferrow::DiskVolumeInfo> DriveDiagnosticReport::firstMountedVolume() const {
    for (const auto& volume : physicalDisk.volumes) {
        if (volume.isMounted && volume.mountPoint) return volume;
    }
    return std::nullopt;
}

// A critical row counts as much as a warning: two warnings and one critical row give 3.
std::int64_t DriveDiagnosticReport::warningOrCriticalAttributeCount() const {
    return std::count_if(attributes.begin(), attributes.end(),
                         [](const SmartAttributeItem& row) { return isWarningOrWorse(row.severity); });
}

// The full member list must be written first, because the steps after it replace some of its
// values. The estimate flag and the source label are absent from reportMembers, so they are there
// for other readers of the JSON and are not read back.
void toJson(host::Json& out, const DriveDiagnosticReport& v) {
    host::JsonObjectWriter writer{out};
    reportMembers(writer, v);
    // A grade of an estimate is the grade's own "unknown": a value every reader of the record already takes,
    // where an "excellent" would vouch for what nobody read. The estimate itself stays in "healthScore".
    writer("healthGrade", v.shownGrade());
    // "smartSource" keeps its stored value ("macOS diskutil"); the label says what it was on this system.
    writer("healthEstimatedWithNothingRead", v.healthRestsOnNothingRead())("smartSourceLabel",
                                                                           std::string(labelEN(v.smartSource)));
    unreadjson::markUnread(out, unreadCounterKeys(v));
    // Likewise a performance figure of a drive nobody read is no figure.
    if (v.performanceScore && !measuredPerformanceScore(v)) out["performanceScore"] = nullptr;
}

// Unread counters come back as 0. The source is read back with them, so writing the report again
// marks the same counters. The grade comes back as shown: an estimate's stored grade returns as
// unknown.
void fromJson(const host::Json& in, DriveDiagnosticReport& v) {
    host::Json storage;
    reportMembers(host::JsonObjectReader{unreadjson::withStandIns(in, unreadCounterStandIns(), storage)}, v);
}

}  // namespace drevon
