/*
 * Turns journal JSON into kernel log entries and prints entries in the compact text style.
 * parseJournalJson cuts the text into lines, and each line yields one entry or is dropped, so a
 * bad line does not stop the rest. Entry times rest on an origin the caller passes in, which
 * kernelClockOrigin can supply. The numeric priority is kept in the entry and becomes a word for
 * predicate fields or a two-character column for printed lines.
 */
#include "HostPlatform/KernelLog/KernelLogEntry.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <ctime>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/TextFields.hpp"

namespace host {

namespace {

using Microseconds = std::chrono::microseconds;

// A journal field that holds text, or bytes when the text was not UTF-8.
std::optional<std::string> journalText(const Json& field) {
    if (field.is_string()) return field.get<std::string>();
    if (!field.is_array()) return std::nullopt;
    std::string bytes;
    for (const auto& b : field) {
        // One element that is not a whole number from 0 to 255 rejects the list, so [72, 105]
        // gives "Hi" while [72, 256] gives nothing.
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return std::nullopt;
        bytes.push_back(static_cast<char>(b.get<std::uint64_t>()));
    }
    return bytes;
}

std::optional<KernelLogEntry> journalEntry(std::string_view line, std::chrono::system_clock::time_point origin) {
    Json object;
    try {
        object = parseJson(line);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
    if (!object.is_object()) return std::nullopt;
    const auto micros = [&](const char* name) -> std::optional<Microseconds> {
        const auto stamp = object.find(name);
        // The stamps are read from JSON strings; a bare number counts as missing, as does a
        // negative value.
        if (stamp == object.end() || !stamp->is_string()) return std::nullopt;
        const auto value = wholeNumber<std::int64_t>(stamp->get_ref<const std::string&>());
        if (!value || *value < 0) return std::nullopt;
        return Microseconds(*value);
    };
    std::optional<std::chrono::system_clock::time_point> time;
    // The kernel's own stamp wins when it is usable: with an origin of 12:00:00, a stamp of
    // 2500000 gives 12:00:02.5. The wall-clock stamp needs no origin.
    if (const auto kernel = micros("_SOURCE_MONOTONIC_TIMESTAMP")) {
        time = origin + *kernel;
    } else if (const auto wall = micros("__REALTIME_TIMESTAMP")) {
        time = std::chrono::system_clock::time_point(*wall);
    }
    const auto message = object.find("MESSAGE");
    if (!time || message == object.end()) return std::nullopt;
    auto text = journalText(*message);
    if (!text) return std::nullopt;
    KernelLogEntry entry{*time, 5, std::move(*text)};
    if (const auto priority = object.find("PRIORITY"); priority != object.end() && priority->is_string()) {
        const auto level = wholeNumber<int>(priority->get_ref<const std::string&>());
        // A missing, unreadable or out-of-range priority leaves the 5 set above, which prints as
        // Default.
        if (level && *level >= 0 && *level <= 7) entry.priority = *level;
    }
    return entry;
}

const char* messageType(int priority) {
    if (priority <= 2) return "Fault";
    if (priority == 3) return "Error";
    if (priority == 6) return "Info";
    if (priority == 7) return "Debug";
    return "Default";
}

const char* typeColumn(int priority) {
    if (priority <= 2) return "Fa";
    if (priority == 3) return "E ";
    if (priority == 6) return "I ";
    if (priority == 7) return "Db";
    return "Df";
}

}  // namespace

std::chrono::system_clock::time_point kernelClockOrigin() {
    timespec kernel{};
    ::clock_gettime(CLOCK_MONOTONIC, &kernel);
    const auto sinceStart = std::chrono::seconds(kernel.tv_sec) + std::chrono::nanoseconds(kernel.tv_nsec);
    // Now minus the time the clock has run: at 12:00:00 with 100 seconds counted, the origin is
    // 11:58:20.
    return std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceStart);
}

std::vector<KernelLogEntry> parseJournalJson(std::string_view text, std::chrono::system_clock::time_point origin) {
    std::vector<KernelLogEntry> entries;
    while (!text.empty()) {
        // takeUntil has to shorten the text on each pass, as the loop ends only once it is empty.
        if (auto entry = journalEntry(takeUntil(text, '\n'), origin)) entries.push_back(std::move(*entry));
    }
    return entries;
}

// The view for eventMessage points into the entry, so it must not outlive it.
std::string_view kernelLogField(const KernelLogEntry& entry, std::string_view name) {
    if (name == "eventMessage") return entry.message;
    if (name == "messageType") return messageType(entry.priority);
    if (name == "process") return "kernel";
    if (name == "processImagePath" || name == "senderImagePath") return "/kernel";
    return "";
}

std::string compactLogHeading(std::string_view predicate) {
    return fmt::format("Filtering the log data using \"{}\"\nTimestamp               Ty Process[PID:TID]\n", predicate);
}

std::string compactLogLine(const KernelLogEntry& entry) {
    // Rounding down rather than toward zero keeps the milliseconds within 0 to 999 even for times
    // before 1970.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(entry.time);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(entry.time - seconds).count();
    const std::time_t clock = std::chrono::system_clock::to_time_t(seconds);
    std::tm local{};
    ::localtime_r(&clock, &local);
    // One line per entry: a message of several lines is joined, as the reader takes lines as entries.
    std::string message = entry.message;
    std::replace(message.begin(), message.end(), '\n', ' ');
    return fmt::format("{:%Y-%m-%d %H:%M:%S}.{:03} {} kernel[0:0] {}", local, millis, typeColumn(entry.priority),
                       message);
}

}  // namespace host
