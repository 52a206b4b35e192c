#pragma once
// Where the tool's text goes: reports, verdicts and JSON to standard output one line at a time; usage
// and error messages to standard error as one line; and the exit statuses that end a command.

#include <cstdint>
#include <string>
#include <string_view>

namespace drevon::cli {

void printLine(std::string_view line);
void printErrorLine(std::string_view line);

// Flushes both outputs and ends the process.
[[noreturn]] void exitWithStatus(int status);

// "Usage: drevon …" on standard error, then exit status 2.
[[noreturn]] void exitWithUsage(std::string_view usageLine);

// The command's error prefix ("Surface scan error: ") and the error's description on standard error,
// then exit status 1.
[[noreturn]] void exitWithError(std::string_view prefix, std::string_view description);

// A byte count for people; counts above the signed 64-bit range show as its largest value.
std::string formatBytes(std::uint64_t bytes);

// The text padded on the right with spaces to `width` characters (the quoted formats' "%-26@").
std::string paddedRight(std::string_view text, std::size_t width);

}  // namespace drevon::cli
