/*
 * Turns clock times into UTC date-and-time text and back. Both writers share one formatter and
 * both readers one parser, each pair differing in a flag for milliseconds. Reading takes the
 * fields from fixed positions, checks them against the calendar and the day, then walks an
 * optional fraction and a required zone, and last converts to UTC and checks the clock's range.
 */
#include "HostPlatform/Iso8601.hpp"

#include <fmt/format.h>

#include <cctype>

namespace host::iso8601 {
namespace {

using namespace std::chrono;

// Flooring, not truncating, keeps times before 1970 right: 1 ms before the epoch floors to day -1,
// leaving 86399999 ms, so it reads 1969-12-31T23:59:59.999Z.
std::string formatWith(TimePoint time, bool millis) {
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day ymd{day};
    const hh_mm_ss hms{ms - day};
    std::string text = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", static_cast<int>(ymd.year()),
                                   static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                   hms.hours().count(), hms.minutes().count(), hms.seconds().count());
    if (millis) text += fmt::format(".{:03d}", hms.subseconds().count());
    text += 'Z';
    return text;
}

// Reads exactly `count` digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t count) {
    // Text that ends early fails here, so parseWith can ask for fixed positions without checking
    // the length first.
    if (pos + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool expect(std::string_view text, std::size_t pos, char c) { return pos < text.size() && text[pos] == c; }

std::optional<TimePoint> parseWith(std::string_view text, bool allowMillis) {
    const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    if (!expect(text, 4, '-') || !expect(text, 7, '-') || !expect(text, 10, 'T') || !expect(text, 13, ':') ||
        !expect(text, 16, ':')) {
        return std::nullopt;
    }
    const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    // The calendar check refuses days such as February 30; a leap second written as 60 is refused
    // too.
    if (!ymd.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;

    std::size_t pos = 19;
    milliseconds fraction{0};
    // Exactly three digits: in ".1234Z" the 4 stands where the zone must start, so the text is
    // refused.
    if (allowMillis && expect(text, pos, '.')) {
        const auto ms = digits(text, pos + 1, 3);
        if (!ms) return std::nullopt;
        fraction = milliseconds{*ms};
        pos += 4;
    }
    minutes offset{0};
    if (expect(text, pos, 'Z')) {
        pos += 1;
    } else if (expect(text, pos, '+') || expect(text, pos, '-')) {
        const auto oh = digits(text, pos + 1, 2), om = digits(text, pos + 4, 2);
        if (!oh || !om || !expect(text, pos + 3, ':') || *oh > 23 || *om > 59) return std::nullopt;
        offset = hours{*oh} + minutes{*om};
        if (text[pos] == '-') offset = -offset;
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    // The sum stays in milliseconds so that the range test can run before the cast to the clock's
    // finer unit, which could overflow.
    const auto local = sys_days{ymd} + hours{*h} + minutes{*mi} + seconds{*s} + fraction;
    // A positive offset means local time is ahead of UTC: 12:00+02:00 becomes 10:00Z.
    const auto utc = local - offset;
    // The clock counts nanoseconds, so four-digit years reach past what it can hold (1678 to 2262).
    if (utc < ceil<milliseconds>(TimePoint::min()) || utc > floor<milliseconds>(TimePoint::max())) return std::nullopt;
    return time_point_cast<system_clock::duration>(utc);
}

}  // namespace

std::string format(TimePoint time) { return formatWith(time, false); }
std::string formatMillis(TimePoint time) { return formatWith(time, true); }
std::optional<TimePoint> parse(std::string_view text) { return parseWith(text, false); }
std::optional<TimePoint> parseMillis(std::string_view text) { return parseWith(text, true); }

}  // namespace host::iso8601
