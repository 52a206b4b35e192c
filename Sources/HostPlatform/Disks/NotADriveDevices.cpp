/*
 * Recognises kernel names of loop, nbd, zram and ram devices by their spelling alone, without
 * touching the system. The name check, the text search and the alias filter all rest on one
 * parser, which returns the length of the whole-device part, with 0 meaning no match.
 */
#include "HostPlatform/Disks/NotADriveDevices.hpp"

#include <array>

namespace host {
namespace {

constexpr std::array<std::string_view, 4> kPrefixes{"loop", "nbd", "zram", "ram"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The underscore joins words, so "my_loop3" is one word and does not match.
bool isWordCharacter(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool allDigits(std::string_view text) {
    // Refusing empty text rules out a bare "loop" and an unfinished "loop3p".
    if (text.empty()) return false;
    for (const char c : text) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// The length of the whole-device part of `name` ("loop3" of "loop3p1"); 0 when it is no such name.
std::size_t wholeDeviceLength(std::string_view name) {
    for (const auto prefix : kPrefixes) {
        if (!name.starts_with(prefix)) continue;
        const auto rest = name.substr(prefix.size());
        // Searched after the prefix, so the "p" of "loop" is no separator: "loop3p1" leaves "3p1",
        // number "3", length 4 + 1 = 5.
        const auto partition = rest.find('p');
        const auto number = rest.substr(0, partition);
        if (!allDigits(number)) continue;
        if (partition != std::string_view::npos && !allDigits(rest.substr(partition + 1))) continue;
        return prefix.size() + number.size();
    }
    return 0;
}

}  // namespace

bool isNotADriveKernelName(std::string_view kernelName) { return wholeDeviceLength(kernelName) > 0; }

std::string notADriveDeviceNamed(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (!isWordCharacter(text[at])) {
            ++at;
            continue;
        }
        auto end = at;
        while (end < text.size() && isWordCharacter(text[end])) ++end;
        const auto word = text.substr(at, end - at);
        if (const auto length = wholeDeviceLength(word); length > 0) return std::string(word.substr(0, length));
        at = end;
    }
    return {};
}

std::set<std::string> notADriveAliases(const DiskAliasTable& aliases) {
    std::set<std::string> result;
    for (const auto& disk : aliases.disks) {
        if (isNotADriveKernelName(disk.kernelName)) result.insert(disk.alias);
    }
    return result;
}

}  // namespace host
