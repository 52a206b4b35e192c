#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

#include <algorithm>
#include <cmath>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"

namespace drevon {
namespace {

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

constexpr auto categoryTable = host::makeRawTable<SmartAttributeCategory, std::string_view>({
    {SmartAttributeCategory::reliability, "reliability"},
    {SmartAttributeCategory::wear, "wear"},
    {SmartAttributeCategory::temperature, "temperature"},
    {SmartAttributeCategory::interface, "interface"},
    {SmartAttributeCategory::usage, "usage"},
    {SmartAttributeCategory::power, "power"},
});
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
constexpr auto gradeLabels = host::makeRawTable<DriveHealthGrade, Labels>({
    {DriveHealthGrade::excellent, {"Excellent", "Mükemmel"}},
    {DriveHealthGrade::good, {"Good", "İyi"}},
    {DriveHealthGrade::warning, {"Warning", "Uyarı"}},
    {DriveHealthGrade::critical, {"Critical", "Kritik Risk"}},
    {DriveHealthGrade::failing, {"Failing", "Arızalı"}},
    {DriveHealthGrade::unknown, {"S.M.A.R.T. Unavailable", "S.M.A.R.T. Desteksiz"}},
});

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
    {SmartTelemetrySource::diskutilBasic, "macOS Çekirdek Telemetri"},
    {SmartTelemetrySource::unavailableUSBBridge, "Çekirdek G/Ç & USB Telemetri"},
});

constexpr auto tabTable = host::makeRawTable<DrevonTab, std::string_view>({
    {DrevonTab::healthOverview, "healthOverview"},
    {DrevonTab::surfaceScan, "surfaceScan"},
    {DrevonTab::integrityAndStress, "integrityAndStress"},
    {DrevonTab::historyAndReports, "historyAndReports"},
    {DrevonTab::settings, "settings"},
});
constexpr auto tabCases = tabTable.allCases();

// The named bits of the NVMe critical-warning byte, from bit 0 up.
struct WarningBit {
    std::uint8_t mask;
    std::string_view en;
    std::string_view tr;
};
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

template <class Pick>
std::vector<std::string> activeDescriptions(std::uint8_t rawMask, Pick pick) {
    std::vector<std::string> out;
    for (const auto& bit : warningBits) {
        if ((rawMask & bit.mask) != 0) out.emplace_back(pick(bit));
    }
    return out;
}

double nonNegativeBytes(double bytes) { return std::isnan(bytes) || bytes < 0 ? 0.0 : bytes; }

// One list of members serves both JSON directions, so the two can never drift apart.
template <class Coder, class Record>
void attributeMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("attributeID", v.attributeID)("code", v.code)("nameEN", v.nameEN)("nameTR", v.nameTR)(
        "category", v.category)("rawValue", v.rawValue)("formattedValue", v.formattedValue)(
        "normalizedValue", v.normalizedValue)("worstValue", v.worstValue)("threshold", v.threshold)(
        "isPreFail", v.isPreFail)("severity", v.severity)("explanationEN", v.explanationEN)(
        "explanationTR", v.explanationTR)("remediationEN", v.remediationEN)("remediationTR", v.remediationTR);
}

template <class Coder, class Record>
void alertMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("severity", v.severity)("titleEN", v.titleEN)("titleTR", v.titleTR)("detailEN", v.detailEN)(
        "detailTR", v.detailTR)("actionEN", v.actionEN)("actionTR", v.actionTR)("suggestPelorin", v.suggestPelorin);
}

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

}  // namespace

// ---- Enumerations ----

std::string_view rawValue(SmartAttributeSeverity severity) { return severityTable.raw(severity); }
std::optional<SmartAttributeSeverity> fromRawValue(host::Tag<SmartAttributeSeverity>, std::string_view raw) {
    return severityTable.find(raw);
}

std::string_view rawValue(SmartAttributeCategory category) { return categoryTable.raw(category); }
std::optional<SmartAttributeCategory> fromRawValue(host::Tag<SmartAttributeCategory>, std::string_view raw) {
    return categoryTable.find(raw);
}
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

DriveHealthGrade driveHealthGradeFrom(std::optional<std::int64_t> score) {
    if (!score) return DriveHealthGrade::unknown;
    const std::int64_t s = *score;
    if (s >= 90 && s <= 100) return DriveHealthGrade::excellent;
    if (s >= 75 && s <= 89) return DriveHealthGrade::good;
    if (s >= 50 && s <= 74) return DriveHealthGrade::warning;
    if (s >= 1 && s <= 49) return DriveHealthGrade::critical;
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
std::string_view labelTR(SmartTelemetrySource source) { return sourceLabelsTR.raw(source); }

std::string_view rawValue(DrevonTab tab) { return tabTable.raw(tab); }
std::optional<DrevonTab> fromRawValue(host::Tag<DrevonTab>, std::string_view raw) { return tabTable.find(raw); }
const std::array<DrevonTab, 5>& allCases(host::Tag<DrevonTab>) { return tabCases; }

// ---- Attribute rows and early-failure alerts ----

void toJson(host::Json& out, const SmartAttributeItem& v) { attributeMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, SmartAttributeItem& v) { attributeMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const FailurePredictionAlert& v) { alertMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, FailurePredictionAlert& v) { alertMembers(host::JsonObjectReader{in}, v); }

// ---- NVMe health log ----

std::vector<std::string> NVMeCriticalWarningFlags::activeDescriptionsEN() const {
    return activeDescriptions(rawMask, [](const WarningBit& bit) { return bit.en; });
}

std::vector<std::string> NVMeCriticalWarningFlags::activeDescriptionsTR() const {
    return activeDescriptions(rawMask, [](const WarningBit& bit) { return bit.tr; });
}

void toJson(host::Json& out, const NVMeCriticalWarningFlags& v) { host::JsonObjectWriter{out}("rawMask", v.rawMask); }
void fromJson(const host::Json& in, NVMeCriticalWarningFlags& v) { host::JsonObjectReader{in}("rawMask", v.rawMask); }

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

}  // namespace drevon
