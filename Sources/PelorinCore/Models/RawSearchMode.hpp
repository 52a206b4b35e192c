#pragma once
// How a raw pattern search reads its query. Raw values equal the case names.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace pelorin {

enum class RawSearchMode { utf8CaseInsensitive, utf8Exact, hexBytes };

std::string_view rawValue(RawSearchMode mode);
std::optional<RawSearchMode> fromRawValue(host::Tag<RawSearchMode>, std::string_view raw);
const std::array<RawSearchMode, 3>& allCases(host::Tag<RawSearchMode>);
inline std::string_view id(RawSearchMode mode) { return rawValue(mode); }
std::string label(RawSearchMode mode, vyra::VyraLanguage language);

}  // namespace pelorin
