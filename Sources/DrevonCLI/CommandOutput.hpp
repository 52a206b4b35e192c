#pragma once
// Where the tool's text goes: reports, verdicts and JSON to standard output one line at a time; usage
// and error messages to standard error as one line; and the exit statuses that end a command.
//
// Text lines carry outside strings (drive models, process names, file names, tool output), which may hold
// control characters: each one (C0 with the line break, DEL, C1, bidirectional overrides and isolates, bytes
// that are not UTF-8) is printed as "�", so no such string moves the cursor, retitles the window, starts a
// line of its own or reverses what follows it. JSON is printed as it is: its encoder escapes them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace drevon::cli {

// Text for standard output exactly as it is.
void printOutput(std::string_view text);
void printLine(std::string_view line);
void printErrorLine(std::string_view line);
// One JSON document, as it is.
void printJson(std::string_view json);

// `text` with every control character shown as "�".
std::string withControlCharactersShown(std::string_view text);

// Flushes both outputs and ends the process; when standard output could not be written, the error goes to
// standard error and a status of 0 becomes 1. Only one thread ever ends it: exit flushes standard output
// without taking its lock, so a second thread flushing at the same moment would print the text twice.
[[noreturn]] void exitWithStatus(int status);

// Flushes both outputs and ends the process at once, without running exit handlers; returns without
// doing anything when another thread is already ending the process.
void exitAtOnceUnlessEnding(int status);

// "Usage: drevon …" on standard error, then exit status 2.
[[noreturn]] void exitWithUsage(std::string_view usageLine);

// The command's error prefix ("Surface scan error: ") and the error's description on standard error,
// then exit status 1.
[[noreturn]] void exitWithError(std::string_view prefix, std::string_view description);

// The command's error prefix and "no disk or mounted volume named " + the target on standard error, then
// exit status 2: the argument is unusable.
[[noreturn]] void exitWithUnknownTarget(std::string_view prefix, std::string_view target);

// "No disk named " + the identifier on standard error, then exit status 2: a command about one disk has
// nothing to answer for a name that names none.
[[noreturn]] void exitWithUnknownDisk(std::string_view identifier);

// A byte count for people; counts above the signed 64-bit range show as its largest value.
std::string formatBytes(std::uint64_t bytes);

// The text padded on the right with spaces to `width` characters (the quoted formats' "%-26@").
std::string paddedRight(std::string_view text, std::size_t width);

// Exactly `width` characters: padded on the right, or cut to its first `width` characters.
std::string fittedTo(std::string_view text, std::size_t width);

// A horizontal rule of `width` box-drawing characters.
std::string ruleLine(std::size_t width);

// The JSON that `encode` returns as one block; nothing when it cannot be encoded.
void printEncodedJson(const std::function<std::string()>& encode);

}  // namespace drevon::cli
