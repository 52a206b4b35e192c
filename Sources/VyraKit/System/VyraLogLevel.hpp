#pragma once
// Severity of an application-log entry; levels order as debug < info < warn < error.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

enum class VyraLogLevel { debug, info, warn, error };

std::string_view rawValue(VyraLogLevel level);
std::optional<VyraLogLevel> fromRawValue(host::Tag<VyraLogLevel>, std::string_view raw);
const std::array<VyraLogLevel, 4>& allCases(host::Tag<VyraLogLevel>);

// The raw value in upper case, as exported lines show it ("WARN").
std::string label(VyraLogLevel level);

}  // namespace vyra
