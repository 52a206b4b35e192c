/*
 * Brings the numbers given to the settings constructor into their ranges and moves settings and
 * health history points to and from JSON. Range checks belong to that constructor alone; the JSON
 * functions hand the fields straight to the reader or writer.
 */
#include "DrevonCore/Models/MonitorSettingsModels.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"

namespace drevon {
namespace {

// One list of members serves both JSON directions, so the two can never drift apart.
template <class Coder, class Record>
void settingsMembers(Coder&& coder, Record& v) {
    coder("tempWarningCelsius", v.tempWarningCelsius)("tempCriticalCelsius", v.tempCriticalCelsius)(
        "healthWarningThreshold", v.healthWarningThreshold)("enablePeriodicCheck", v.enablePeriodicCheck)(
        "periodicIntervalMinutes", v.periodicIntervalMinutes)("hideDockIcon", v.hideDockIcon)(
        "startInMenuBarOnly", v.startInMenuBarOnly)("notifyOnCriticalAlert", v.notifyOnCriticalAlert);
}

template <class Coder, class Record>
void historyMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("diskID", v.diskID)("modelName", v.modelName)("serialNumber", v.serialNumber)(
        "healthScore", v.healthScore)("temperatureCelsius", v.temperatureCelsius)("wearPercent", v.wearPercent)(
        "totalBytesWritten", v.totalBytesWritten)("badSectorCount", v.badSectorCount)(
        "powerOnHours", v.powerOnHours)("recordedAt", v.recordedAt);
}

}  // namespace

// The critical bound reads the member this->tempWarningCelsius, not the parameter of the same
// name, so it sees the clamped warning; this needs the warning field to stay declared before the
// critical one. A warning of 100 with a critical of 70 becomes 80 and 85. As the warning ends at
// 80, the raised minimum is at most 85 and never meets the upper limit of 90.
SmartMonitorSettings::SmartMonitorSettings(std::int64_t tempWarningCelsius, std::int64_t tempCriticalCelsius,
                                           std::int64_t healthWarningThreshold, bool enablePeriodicCheck,
                                           std::int64_t periodicIntervalMinutes, bool hideDockIcon,
                                           bool startInMenuBarOnly, bool notifyOnCriticalAlert)
    : tempWarningCelsius(std::clamp<std::int64_t>(tempWarningCelsius, 40, 80)),
      tempCriticalCelsius(std::max<std::int64_t>(std::min<std::int64_t>(tempCriticalCelsius, 90),
                                                 this->tempWarningCelsius + 5)),
      healthWarningThreshold(std::clamp<std::int64_t>(healthWarningThreshold, 30, 95)),
      enablePeriodicCheck(enablePeriodicCheck),
      periodicIntervalMinutes(std::clamp<std::int64_t>(periodicIntervalMinutes, 5, 180)),
      hideDockIcon(hideDockIcon),
      startInMenuBarOnly(startInMenuBarOnly),
      notifyOnCriticalAlert(notifyOnCriticalAlert) {}

// Writing deduces a const record and reading a mutable one from the same template.
void toJson(host::Json& out, const SmartMonitorSettings& v) { settingsMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, SmartMonitorSettings& v) { settingsMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const HealthHistorySnapshot& v) { historyMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, HealthHistorySnapshot& v) { historyMembers(host::JsonObjectReader{in}, v); }

}  // namespace drevon
