#pragma once
// ISO-8601 date-and-time texts in UTC, as the system writes and reads them.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace host::iso8601 {

using TimePoint = std::chrono::system_clock::time_point;

// "2026-12-14T04:27:34Z": whole seconds (fractions are dropped, rounding toward the past).
std::string format(TimePoint time);

// "2026-12-14T04:27:34.123Z": milliseconds, as the application log writes them.
std::string formatMillis(TimePoint time);

// Strict reading of the whole-second form; "Z" or a "+hh:mm"/"-hh:mm" offset. Anything else is absent, and so
// is a time the clock cannot hold.
std::optional<TimePoint> parse(std::string_view text);

// Strict reading of the millisecond form ("…:34.123Z"); the whole-second form is accepted too.
std::optional<TimePoint> parseMillis(std::string_view text);

}  // namespace host::iso8601
