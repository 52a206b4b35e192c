#include "DrevonCLI/CommandOutput.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Localization/Utf8Characters.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::cli {
namespace {

constexpr std::string_view kControlPlaceholder = "\xEF\xBF\xBD";  // U+FFFD

// Held by the thread that ends the process, never released. Never destroyed: exit handlers run while
// another thread may still try it.
std::mutex& processEnd() {
    static auto* const held = new std::mutex;
    return *held;
}

}  // namespace

std::string withControlCharactersShown(std::string_view text) {
    // Bytes that are not UTF-8 become U+FFFD first: a lone 0x9B is a control sequence to some terminals.
    const auto decoded = vyra::decodeUtf8Replacing(
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    std::string shown;
    shown.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(decoded[i]);
        // In valid UTF-8, C1 (U+0080 to U+009F) is 0xC2 followed by 0x80 to 0x9F.
        const bool c1 = byte == 0xC2 && i + 1 < decoded.size() && static_cast<unsigned char>(decoded[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            shown += kControlPlaceholder;
            if (c1) ++i;
        } else {
            shown += decoded[i];
        }
    }
    return shown;
}

void printLine(std::string_view line) { fmt::print(stdout, "{}\n", withControlCharactersShown(line)); }

void printErrorLine(std::string_view line) { fmt::print(stderr, "{}\n", withControlCharactersShown(line)); }

void printJson(std::string_view json) { fmt::print(stdout, "{}\n", json); }

void exitWithStatus(int status) {
    processEnd().lock();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

void exitAtOnceUnlessEnding(int status) {
    if (!processEnd().try_lock()) return;
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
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
