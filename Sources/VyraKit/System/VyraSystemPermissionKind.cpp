/*
 * Maps each privacy permission to its text value and to the link of its settings page. One table
 * serves both directions of the text conversion and also yields the list of all kinds, so these
 * cannot drift apart. The links sit in a separate list, and each is checked for the form of a link
 * before it is handed out.
 */
#include "VyraKit/System/VyraSystemPermissionKind.hpp"

#include <algorithm>
#include <cctype>

#include "HostPlatform/RawEnum.hpp"

namespace vyra {
namespace {

constexpr auto table = host::makeRawTable<VyraSystemPermissionKind, std::string_view>({
    {VyraSystemPermissionKind::accessibility, "accessibility"},
    {VyraSystemPermissionKind::screenRecording, "screenRecording"},
    {VyraSystemPermissionKind::systemAudio, "systemAudio"},
});
constexpr auto cases = table.allCases();

constexpr std::pair<VyraSystemPermissionKind, std::string_view> links[] = {
    {VyraSystemPermissionKind::accessibility,
     "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
    {VyraSystemPermissionKind::screenRecording,
     "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"},
    {VyraSystemPermissionKind::systemAudio,
     "x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture"},
};

// A link: a scheme (a letter, then letters, digits, "+", "-" or "."), a colon, and no spaces or control characters.
bool isLink(std::string_view text) {
    // In "x-apple.systempreferences:com.apple…" the first colon is at index 25, so the 25
    // characters before it are the scheme. Text without a colon, or starting with one, is refused.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    const auto scheme = text.substr(0, colon);
    const bool schemeValid = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
    return schemeValid && std::none_of(text.begin(), text.end(), [](char c) {
               // Without the cast, bytes from 0x80 up could be negative where char is signed and
               // would be taken for control characters.
               return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
           });
}

}  // namespace

std::string_view rawValue(VyraSystemPermissionKind kind) { return table.raw(kind); }

std::optional<VyraSystemPermissionKind> fromRawValue(host::Tag<VyraSystemPermissionKind>, std::string_view raw) {
    return table.find(raw);
}

const std::array<VyraSystemPermissionKind, 3>& allCases(host::Tag<VyraSystemPermissionKind>) { return cases; }

// A kind added to the enum needs its own entry in the links, otherwise it gets no URL.
std::optional<std::string> settingsURL(VyraSystemPermissionKind kind) {
    for (const auto& [k, link] : links) {
        if (k == kind && isLink(link)) return std::string(link);
    }
    return std::nullopt;
}

}  // namespace vyra
