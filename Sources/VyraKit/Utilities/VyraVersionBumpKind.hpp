#pragma once
// The four ways a version may move to the next one.

#include <array>
#include <optional>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

enum class VyraVersionBumpKind { build, patch, minor, major };

std::string_view rawValue(VyraVersionBumpKind kind);
std::optional<VyraVersionBumpKind> fromRawValue(host::Tag<VyraVersionBumpKind>, std::string_view raw);

// In the order build, patch, minor, major.
const std::array<VyraVersionBumpKind, 4>& allCases(host::Tag<VyraVersionBumpKind>);

}  // namespace vyra
