#pragma once
// Kernel messages as the Linux tools give them, and their shape in the log tool's compact style.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct KernelLogEntry {
    std::chrono::system_clock::time_point time;
    int priority = 5;  // syslog level: 0 emergency … 3 error, 4 warning, 5 notice, 6 info, 7 debug
    std::string message;
};

// The wall-clock time at which the kernel's own clock, the one its messages are stamped with, read zero.
// Kernel lines are dated from it the way arrivals are dated by the wall clock, so the two compare to the
// millisecond (the tools' own conversions can be a second off).
std::chrono::system_clock::time_point kernelClockOrigin();

// journalctl -o json: one object per line with _SOURCE_MONOTONIC_TIMESTAMP (the kernel's stamp, in
// microseconds from `origin`; __REALTIME_TIMESTAMP where it is missing), PRIORITY and MESSAGE (text, or a
// list of bytes when the message is not UTF-8). Lines that are not such an object are skipped.
std::vector<KernelLogEntry> parseJournalJson(std::string_view text, std::chrono::system_clock::time_point origin);

// The field `name` a predicate can test: eventMessage, messageType, process, processImagePath,
// senderImagePath (kernel messages come from the kernel image), subsystem and category (empty).
std::string_view kernelLogField(const KernelLogEntry& entry, std::string_view name);

// The two lines the log tool prints before the entries in compact style.
std::string compactLogHeading(std::string_view predicate);

// "2024-05-01 10:22:33.123 E  kernel[0:0] message", the time in the local time zone.
std::string compactLogLine(const KernelLogEntry& entry);

}  // namespace host
