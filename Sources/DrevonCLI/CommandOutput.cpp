#include "DrevonCLI/CommandOutput.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "VyraKit/Localization/Utf8Characters.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::cli {

void printLine(std::string_view line) { fmt::print(stdout, "{}\n", line); }

void printErrorLine(std::string_view line) { fmt::print(stderr, "{}\n", line); }

void exitWithStatus(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

void exitWithUsage(std::string_view usageLine) {
    printErrorLine(usageLine);
    exitWithStatus(2);
}

void exitWithError(std::string_view prefix, std::string_view description) {
    printErrorLine(fmt::format("{}{}", prefix, description));
    exitWithStatus(1);
}

std::string formatBytes(std::uint64_t bytes) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return vyra::VyraByteFormatter::format(static_cast<std::int64_t>(std::min(bytes, largest)));
}

std::string paddedRight(std::string_view text, std::size_t width) {
    const auto count = vyra::characterCount(text);
    return std::string(text) + std::string(count < width ? width - count : 0, ' ');
}

}  // namespace drevon::cli
