/*
 * Converts the status to and from JSON with its fields in two groups: timestamp and sender are
 * read by the strict reader, the rest by the tolerant one. What was read then passes through make,
 * which applies the lower limits, before it reaches the caller.
 */
#include "VyraKit/System/DunmarLiveStatus.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"
#include "VyraKit/System/SuiteValueLimits.hpp"
#include "VyraKit/System/TolerantJsonReader.hpp"

namespace vyra {

using suitelimits::notBelow;

// Works on its own copy and returns it. A capacity of 10 minutes becomes 30 and a task of 2
// minutes becomes 5, while the texts, frames and docking flag pass through untouched.
DunmarLiveStatus DunmarLiveStatus::make(DunmarLiveStatus fields) {
    fields.openTodayCount = notBelow<std::int64_t>(fields.openTodayCount, 0);
    fields.completedTodayCount = notBelow<std::int64_t>(fields.completedTodayCount, 0);
    fields.overdueCount = notBelow<std::int64_t>(fields.overdueCount, 0);
    fields.inProgressCount = notBelow<std::int64_t>(fields.inProgressCount, 0);
    fields.plannedMinutesToday = notBelow<std::int64_t>(fields.plannedMinutesToday, 0);
    fields.dailyCapacityMinutes = notBelow<std::int64_t>(fields.dailyCapacityMinutes, 30);
    fields.nextBestTaskMinutes = notBelow<std::int64_t>(fields.nextBestTaskMinutes, 5);
    return fields;
}

bool DunmarLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const {
    return passesLivenessRule(timestamp, senderPID, now, maxAgeSeconds);
}

namespace {

// Kept apart from the other fields because freshness is judged from these two, and reading gives
// them a different reader.
template <class Visitor>
void visitRequired(Visitor&& field, auto& value) {
    field("timestamp", value.timestamp)("senderPID", value.senderPID);
}

template <class Visitor>
void visitDefaulted(Visitor&& field, auto& value) {
    field("openTodayCount", value.openTodayCount)("completedTodayCount", value.completedTodayCount)(
        "overdueCount", value.overdueCount)("inProgressCount", value.inProgressCount)(
        "plannedMinutesToday", value.plannedMinutesToday)("dailyCapacityMinutes", value.dailyCapacityMinutes)(
        "nextBestTaskID", value.nextBestTaskID)("nextBestTaskTitle", value.nextBestTaskTitle)(
        "nextBestTaskMinutes", value.nextBestTaskMinutes)("miniPanelFrame", value.miniPanelFrame)(
        "studioWindowFrame", value.studioWindowFrame)("isPrellinDockedInside", value.isPrellinDockedInside);
}

}  // namespace

// Writes the fields as they stand, without applying the limits; a caller that wants them limited
// calls make first.
void toJson(host::Json& out, const DunmarLiveStatus& value) {
    host::JsonObjectWriter writer{out};
    visitRequired(writer, value);
    visitDefaulted(writer, value);
}

void fromJson(const host::Json& in, DunmarLiveStatus& value) {
    // Reading goes into a fresh object, so a field that is absent keeps its declared default, such
    // as 360 for the capacity, and not what the target held before. The target is assigned last,
    // so an exception on the way leaves it as it was.
    DunmarLiveStatus read;
    visitRequired(host::JsonObjectReader{in}, read);
    visitDefaulted(TolerantJsonReader{in}, read);
    // The defaults lie within the limits, so limiting every field limits exactly the values that were present.
    value = DunmarLiveStatus::make(std::move(read));
}

}  // namespace vyra
