#pragma once
// What a piece of feedback is about.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

enum class VyraFeedbackKind { bug, feature, newApp, general };

// "bug", "feature", "new_app", "general"; also the kind's `id`.
std::string_view rawValue(VyraFeedbackKind kind);
std::optional<VyraFeedbackKind> fromRawValue(host::Tag<VyraFeedbackKind>, std::string_view raw);
const std::array<VyraFeedbackKind, 4>& allCases(host::Tag<VyraFeedbackKind>);
inline std::string_view id(VyraFeedbackKind kind) { return rawValue(kind); }
// The platform symbol name that the icon table maps to a theme icon.
std::string_view symbolName(VyraFeedbackKind kind);
std::string title(VyraFeedbackKind kind, VyraLanguage language);

}  // namespace vyra
