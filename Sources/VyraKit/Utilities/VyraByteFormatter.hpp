#pragma once
// The one way the system renders byte counts, transfer rates and durations for people, plus CSV
// fields that spreadsheets will not run as formulas. Numbers always use a point as decimal
// separator, whatever the locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace vyra::VyraByteFormatter {

// Decimal units up to TB: "999 B", "1.5 MB", "2.00 TB". A negative count renders as "0 B".
std::string format(std::int64_t bytes);

// "0 B/s" … "2.50 GB/s". A negative or undefined rate renders as "0 B/s".
std::string formatRate(double bytesPerSecond);

// A clock text: "01:00", "59:59", then "1:01:01" (hours neither padded nor wrapped). Negative,
// undefined or unrepresentable durations render as "00:00".
std::string formatDuration(double seconds);

// How much smaller the optimized size is, in percent of the original; negative when it grew.
// 0 when there is no original size to compare against.
double savingsPercent(std::int64_t original, std::int64_t optimized);

// One double-quoted CSV field. A text that begins with a formula character gains a leading
// apostrophe, so a spreadsheet shows it as text instead of evaluating it.
std::string csvSafeField(std::string_view text);

}  // namespace vyra::VyraByteFormatter
