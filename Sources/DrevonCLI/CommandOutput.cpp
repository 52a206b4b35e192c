#include "DrevonCLI/CommandOutput.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/Localization/Utf8Characters.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::cli {
namespace {

// Held by the thread that ends the process, never released. Never destroyed: exit handlers run while
// another thread may still try it.
std::mutex& processEnd() {
    static auto* const held = new std::mutex;
    return *held;
}

// The first error met while writing standard output; 0 while every write went through.
std::atomic<int> outputError{0};

void rememberOutputError(int error) {
    int none = 0;
    outputError.compare_exchange_strong(none, error != 0 ? error : EIO);
}

// Flushes both outputs. Output that did not reach its destination (a full disk, a closed terminal) is a
// failure of the command, said on standard error: a script must not take a cut-off report for a whole one.
int statusAfterFlushing(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) rememberOutputError(errno);
    if (const int error = outputError.load(); error != 0) {
        const auto message = fmt::format("drevon: standard output could not be written: {}\n", std::strerror(error));
        std::fwrite(message.data(), 1, message.size(), stderr);
        if (status == 0) status = 1;
    }
    std::fflush(stderr);
    return status;
}

}  // namespace

std::string withControlCharactersShown(std::string_view text) { return host::withControlCharactersReplaced(text); }

void printOutput(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) rememberOutputError(errno);
}

void printLine(std::string_view line) { printOutput(withControlCharactersShown(line) + "\n"); }

void printErrorLine(std::string_view line) {
    const auto text = withControlCharactersShown(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void printJson(std::string_view json) { printOutput(std::string(json) + "\n"); }

void exitWithStatus(int status) {
    processEnd().lock();
    std::exit(statusAfterFlushing(status));
}

void exitAtOnceUnlessEnding(int status) {
    if (!processEnd().try_lock()) return;
    std::_Exit(statusAfterFlushing(status));
}

void exitWithUsage(std::string_view usageLine) {
    printErrorLine(usageLine);
    exitWithStatus(2);
}

void exitWithError(std::string_view prefix, std::string_view description) {
    printErrorLine(fmt::format("{}{}", prefix, description));
    exitWithStatus(1);
}

void exitWithUnknownTarget(std::string_view prefix, std::string_view target) {
    printErrorLine(fmt::format("{}no disk or mounted volume named {}", prefix, target));
    exitWithStatus(2);
}

void exitWithUnknownDisk(std::string_view identifier) {
    printErrorLine(fmt::format("No disk named {}", identifier));
    exitWithStatus(2);
}

std::string formatBytes(std::uint64_t bytes) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return vyra::VyraByteFormatter::format(static_cast<std::int64_t>(std::min(bytes, largest)));
}

std::string paddedRight(std::string_view text, std::size_t width) {
    const auto count = vyra::characterCount(text);
    return std::string(text) + std::string(count < width ? width - count : 0, ' ');
}

std::string fittedTo(std::string_view text, std::size_t width) {
    return paddedRight(vyra::firstCharacters(text, width), width);
}

std::string ruleLine(std::size_t width) {
    std::string rule;
    for (std::size_t i = 0; i < width; ++i) rule += "─";
    return rule;
}

void printEncodedJson(const std::function<std::string()>& encode) {
    try {
        printJson(encode());
    } catch (const host::JsonEncodeError&) {
        // Nothing is printed for a record that cannot be encoded.
    }
}

}  // namespace drevon::cli
