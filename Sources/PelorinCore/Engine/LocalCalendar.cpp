/*
 * Converts between calendar fields and time points through the C library's local time zone,
 * refusing fields that name no real date.
 */
#include "PelorinCore/Engine/LocalCalendar.hpp"

#include <ctime>

namespace pelorin::LocalCalendar {

std::optional<TimePoint> timePoint(const Fields& fields) {
    if (fields.month < 1 || fields.month > 12 || fields.day < 1 || fields.day > 31 || fields.hour < 0 ||
        fields.hour > 23 || fields.minute < 0 || fields.minute > 59 || fields.second < 0 || fields.second > 59) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    // Negative makes mktime work out whether summer time applies; a fixed 0 would shift summer
    // times by an hour.
    local.tm_isdst = -1;
    // mktime also normalises `local` in place, which the check below relies on: 31 April comes
    // back as tm_mday 1, tm_mon 4.
    const std::time_t seconds = std::mktime(&local);
    // mktime rolls an impossible day over into the next month; such a date was never written.
    if (seconds == static_cast<std::time_t>(-1) || local.tm_mday != fields.day || local.tm_mon != fields.month - 1) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(seconds);
}

Fields fields(TimePoint time) {
    // Floor keeps times before 1970 in their own second: -0.5 s gives -1, where truncation would
    // give 0.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(time));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return {};
    return Fields{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace pelorin::LocalCalendar
