/*
 * Brings a focus-timer status into its limits, derives progress from it and converts it to and
 * from JSON. The keys form two groups: the required ones go through the strict reader, the rest
 * through the tolerant one. Decoded values then pass through make, the same function that limits
 * freshly built ones, so both routes end with the same ranges.
 */
#include "VyraKit/System/PrellinLiveStatus.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"
#include "VyraKit/System/SuiteValueLimits.hpp"
#include "VyraKit/System/TolerantJsonReader.hpp"

namespace vyra {

using suitelimits::notBelow;

PrellinLiveStatus PrellinLiveStatus::make(PrellinLiveStatus fields) {
    fields.remainingSeconds = notBelow<std::int64_t>(fields.remainingSeconds, 0);
    // The total is a divisor in progress, hence a minimum of 1 rather than 0.
    fields.totalSeconds = notBelow<std::int64_t>(fields.totalSeconds, 1);
    fields.lockedAppsCount = notBelow<std::int64_t>(fields.lockedAppsCount, 0);
    fields.blockedDomainsCount = notBelow<std::int64_t>(fields.blockedDomainsCount, 0);
    fields.focusScorePercent = std::clamp<std::int64_t>(fields.focusScorePercent, 0, 100);
    fields.completedSessionsToday = notBelow<std::int64_t>(fields.completedSessionsToday, 0);
    fields.currentStreakDays = notBelow<std::int64_t>(fields.currentStreakDays, 0);
    fields.todayProductiveSeconds = notBelow(fields.todayProductiveSeconds, 0.0);
    return fields;
}

// The fields are public and may have bypassed make, so the divisor and the result are bounded
// again here. With 375 of 1500 seconds remaining the result is 0.75; more remaining than the total
// gives 0, and a negative remainder gives 1.
double PrellinLiveStatus::progress() const {
    const auto period = static_cast<double>(std::max<std::int64_t>(totalSeconds, 1));
    return std::clamp(1 - static_cast<double>(remainingSeconds) / period, 0.0, 1.0);
}

bool PrellinLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const {
    return passesLivenessRule(timestamp, senderPID, now, maxAgeSeconds);
}

namespace {

template <class Visitor>
void visitRequired(Visitor&& field, auto& value) {
    field("timestamp", value.timestamp)("senderPID", value.senderPID);
}

// A key listed here may be absent from the input; moving one to visitRequired makes older senders
// that lack it unreadable.
template <class Visitor>
void visitDefaulted(Visitor&& field, auto& value) {
    field("isRunning", value.isRunning)("isBreak", value.isBreak)("sessionModeRaw", value.sessionModeRaw)(
        "remainingSeconds", value.remainingSeconds)("totalSeconds", value.totalSeconds)(
        "currentIntention", value.currentIntention)("activeTaskID", value.activeTaskID)(
        "activeTaskTitle", value.activeTaskTitle)("activeProjectName", value.activeProjectName)(
        "isShieldActive", value.isShieldActive)("lockedAppsCount", value.lockedAppsCount)(
        "blockedDomainsCount", value.blockedDomainsCount)("isStrictMode", value.isStrictMode)(
        "isAmbientPlaying", value.isAmbientPlaying)("focusScorePercent", value.focusScorePercent)(
        "completedSessionsToday", value.completedSessionsToday)("currentStreakDays", value.currentStreakDays)(
        "todayProductiveSeconds", value.todayProductiveSeconds)("isDockedInsideDunmar", value.isDockedInsideDunmar);
}

}  // namespace

// One writer serves both groups, so their keys land in a single flat object.
void toJson(host::Json& out, const PrellinLiveStatus& value) {
    host::JsonObjectWriter writer{out};
    visitRequired(writer, value);
    visitDefaulted(writer, value);
}

// Reading starts from a fresh object, so a missing key yields the default and not whatever value
// held before. If a reader throws, value is left untouched.
void fromJson(const host::Json& in, PrellinLiveStatus& value) {
    PrellinLiveStatus read;
    visitRequired(host::JsonObjectReader{in}, read);
    visitDefaulted(TolerantJsonReader{in}, read);
    // The defaults lie within the limits, so limiting every field limits exactly the values that were present.
    value = PrellinLiveStatus::make(std::move(read));
}

}  // namespace vyra
