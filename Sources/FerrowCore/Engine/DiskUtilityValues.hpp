#pragma once
// Lenient reading of the disk utility's property lists beyond what the dictionary's own accessors
// give: a missing key and a value of another type read alike, as absent, so a tool that changes
// its output leaves a field empty instead of failing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/PropertyList.hpp"

namespace ferrow::diskutil {

// The tool's standard output as a property list; nothing when it is not one.
std::optional<host::PlistValue> parseDocument(const std::vector<std::uint8_t>& bytes);

// Any number as a signed 64-bit integer: unsigned values beyond the range stick at its top, reals
// are truncated (and stick at the bounds), a real that is not a number gives nothing.
std::optional<std::int64_t> number(const host::PlistDictionary& dict, std::string_view key);

// Only a list whose every element has the asked type counts; a mixed list is absent as a whole.
std::optional<std::vector<std::string>> textList(const host::PlistDictionary& dict, std::string_view key);
std::optional<std::vector<const host::PlistDictionary*>> dictionaryList(const host::PlistDictionary& dict,
                                                                        std::string_view key);

// Case-insensitive containment, independent of the user's language.
bool containsIgnoringCase(std::string_view text, std::string_view part);

}  // namespace ferrow::diskutil
