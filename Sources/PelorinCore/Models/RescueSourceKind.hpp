#pragma once
// Where a recoverable item was found. Raw values equal the case names.

#include <optional>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

enum class RescueSourceKind { apfsSnapshot, rawCarve, trashScavenge, documentRevisions, autoSaveCache };

std::string_view rawValue(RescueSourceKind kind);
std::optional<RescueSourceKind> fromRawValue(host::Tag<RescueSourceKind>, std::string_view raw);

}  // namespace pelorin
