#pragma once
// The kinds of content a rescued file is sorted into. The raw value is also the English label.

#include <array>
#include <optional>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

enum class RescueFileCategory { photo, rawPhoto, video, audio, document, archive, database, other };

std::string_view rawValue(RescueFileCategory category);
std::optional<RescueFileCategory> fromRawValue(host::Tag<RescueFileCategory>, std::string_view raw);
const std::array<RescueFileCategory, 8>& allCases(host::Tag<RescueFileCategory>);
inline std::string_view id(RescueFileCategory category) { return rawValue(category); }
std::string_view labelTR(RescueFileCategory category);
std::string_view symbolName(RescueFileCategory category);

}  // namespace pelorin
