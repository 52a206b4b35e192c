#pragma once
// The focus-timer sibling's status: the session or break under way, the distraction shield, focus score and
// streak. Read tolerantly: past the time stamp and the sender every key may be missing and takes its default, and
// counts are brought into their limits whether built or read.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

struct PrellinLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    bool isRunning = false;
    bool isBreak = false;
    std::string sessionModeRaw = "pomodoro25";
    std::int64_t remainingSeconds = 1500;  // 0 or more
    std::int64_t totalSeconds = 1500;      // 1 or more
    std::string currentIntention;
    std::optional<std::string> activeTaskID;
    std::optional<std::string> activeTaskTitle;
    std::optional<std::string> activeProjectName;
    bool isShieldActive = false;
    std::int64_t lockedAppsCount = 0;      // 0 or more
    std::int64_t blockedDomainsCount = 0;  // 0 or more
    bool isStrictMode = false;
    bool isAmbientPlaying = false;
    std::int64_t focusScorePercent = 0;       // 0 to 100
    std::int64_t completedSessionsToday = 0;  // 0 or more
    std::int64_t currentStreakDays = 0;       // 0 or more
    double todayProductiveSeconds = 0;        // 0 or more; not a number gives 0
    bool isDockedInsideDunmar = false;

    // The fields brought into their limits.
    static PrellinLiveStatus make(PrellinLiveStatus fields);

    // The share of the current period that has passed, in [0, 1].
    double progress() const;
    bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;

    friend bool operator==(const PrellinLiveStatus&, const PrellinLiveStatus&) = default;
};

void toJson(host::Json& out, const PrellinLiveStatus& value);
void fromJson(const host::Json& in, PrellinLiveStatus& value);

}  // namespace vyra
