/*
 * Ties each severity to its lower-case raw text in one compile-time table, which serves lookups in
 * both directions and the list of cases. The upper-case label is derived from the same text.
 */
#include "VyraKit/System/VyraLogLevel.hpp"

#include <algorithm>
#include <cctype>

#include "HostPlatform/RawEnum.hpp"

namespace vyra {
namespace {

using L = VyraLogLevel;
constexpr auto table = host::makeRawTable<L, std::string_view>({
    {L::debug, "debug"},
    {L::info, "info"},
    {L::warn, "warn"},
    {L::error, "error"},
});
constexpr auto cases = table.allCases();

}  // namespace

std::string_view rawValue(VyraLogLevel level) { return table.raw(level); }

std::optional<VyraLogLevel> fromRawValue(host::Tag<VyraLogLevel>, std::string_view raw) { return table.find(raw); }

const std::array<VyraLogLevel, 4>& allCases(host::Tag<VyraLogLevel>) { return cases; }

std::string label(VyraLogLevel level) {
    std::string text(rawValue(level));
    // Taking the character as unsigned char keeps the argument within std::toupper's defined
    // range.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace vyra
