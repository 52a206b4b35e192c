#pragma once
// The privacy permissions the kit knows, each with the link to its page of the system settings.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

enum class VyraSystemPermissionKind { accessibility, screenRecording, systemAudio };

// The text value, which is also the kind's id.
std::string_view rawValue(VyraSystemPermissionKind kind);
// Exact, case-sensitive match.
std::optional<VyraSystemPermissionKind> fromRawValue(host::Tag<VyraSystemPermissionKind>, std::string_view raw);
const std::array<VyraSystemPermissionKind, 3>& allCases(host::Tag<VyraSystemPermissionKind>);

inline std::string_view id(VyraSystemPermissionKind kind) { return rawValue(kind); }

// The settings link; absent only when its text is not a link.
std::optional<std::string> settingsURL(VyraSystemPermissionKind kind);

}  // namespace vyra
