#pragma once
// Dates written in names and labels in the local time zone of this process ("2024-05-01-101530",
// "20240501-1015"), read and written without the C locale's help.

#include <chrono>
#include <optional>

namespace pelorin::LocalCalendar {

using TimePoint = std::chrono::system_clock::time_point;

struct Fields {
    int year = 1970;
    int month = 1;  // 1…12
    int day = 1;    // 1…31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Absent for a date that does not exist (31 April, hour 24) or cannot be represented.
std::optional<TimePoint> timePoint(const Fields& fields);
Fields fields(TimePoint time);

}  // namespace pelorin::LocalCalendar
