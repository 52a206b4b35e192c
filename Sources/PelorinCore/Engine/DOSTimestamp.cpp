#include <algorithm>
#include <ctime>

#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"

namespace pelorin::FATDeletedEntryScanner {

std::optional<std::chrono::system_clock::time_point> decodeDOSTimestamp(std::uint16_t time, std::uint16_t date) {
    const int month = (date >> 5) & 0x0F;
    const int day = date & 0x1F;
    if (date == 0 || month < 1 || month > 12 || day == 0) return std::nullopt;

    // DOS stamps are local time; the C library knows the zone and its daylight-saving rules. An
    // impossible day (31 April) rolls over into the next month as mktime normalises it.
    std::tm fields{};
    fields.tm_year = 80 + (date >> 9);
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = std::min(time >> 11, 23);
    fields.tm_min = std::min((time >> 5) & 0x3F, 59);
    const int halfSeconds = time & 0x1F;
    fields.tm_sec = halfSeconds < 30 ? 2 * halfSeconds : 59;
    fields.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&fields);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;  // no DOS date lies before 1980
    return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace pelorin::FATDeletedEntryScanner
