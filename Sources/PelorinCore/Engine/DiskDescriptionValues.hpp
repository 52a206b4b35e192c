#pragma once
// Lenient reading of DiskArbitration descriptions: a missing key and a value of another type read
// alike, as empty text, no number or false.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/Arbitration/DiskArbitration.hpp"

namespace pelorin::descriptionvalues {

// The text of a key, else empty text.
std::string text(const host::DiskDescription& desc, std::string_view key);
// The same without white space and line breaks at either end.
std::string trimmedText(const host::DiskDescription& desc, std::string_view key);
// An integer as it is; a real number truncated toward zero and held to the signed 64-bit range
// (not a number gives none); anything else none.
std::optional<std::int64_t> int64Value(const host::DiskDescription& desc, std::string_view key);
// A flag as it is, a number as whether it is non-zero; anything else false.
bool boolValue(const host::DiskDescription& desc, std::string_view key);
// Only a flag; anything else none.
std::optional<bool> flag(const host::DiskDescription& desc, std::string_view key);
// The mount point the description names; empty without one.
std::string volumePath(const host::DiskDescription& desc);

}  // namespace pelorin::descriptionvalues
