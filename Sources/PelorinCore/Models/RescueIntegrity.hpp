#pragma once
// The integrity grade an engine gives a recoverable item. The raw value is also the English label.

#include <array>
#include <optional>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

enum class RescueIntegrity { excellent, good, partial };

std::string_view rawValue(RescueIntegrity integrity);
std::optional<RescueIntegrity> fromRawValue(host::Tag<RescueIntegrity>, std::string_view raw);
const std::array<RescueIntegrity, 3>& allCases(host::Tag<RescueIntegrity>);
std::string_view labelTR(RescueIntegrity integrity);

}  // namespace pelorin
