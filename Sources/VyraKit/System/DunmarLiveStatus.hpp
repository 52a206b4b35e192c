#pragma once
// The task-list sibling's status: the day's tasks, capacity, the next best task, and the frames of its mini panel
// and studio window into which the focus timer's panel can be docked. Read tolerantly, like the focus timer's.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/System/VyraScreenRect.hpp"

namespace vyra {

struct DunmarLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    std::int64_t openTodayCount = 0;        // 0 or more
    std::int64_t completedTodayCount = 0;   // 0 or more
    std::int64_t overdueCount = 0;          // 0 or more
    std::int64_t inProgressCount = 0;       // 0 or more
    std::int64_t plannedMinutesToday = 0;   // 0 or more
    std::int64_t dailyCapacityMinutes = 360;  // 30 or more
    std::optional<std::string> nextBestTaskID;
    std::optional<std::string> nextBestTaskTitle;
    std::int64_t nextBestTaskMinutes = 25;  // 5 or more
    // Frames are read strictly and as written, a negative size included.
    std::optional<VyraScreenRect> miniPanelFrame;
    std::optional<VyraScreenRect> studioWindowFrame;
    bool isPrellinDockedInside = false;

    // The fields brought into their limits.
    static DunmarLiveStatus make(DunmarLiveStatus fields);

    bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;

    friend bool operator==(const DunmarLiveStatus&, const DunmarLiveStatus&) = default;
};

void toJson(host::Json& out, const DunmarLiveStatus& value);
void fromJson(const host::Json& in, DunmarLiveStatus& value);

}  // namespace vyra
