#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace drevon {

// The whole disk an identifier starts with: "disk" and the digits right after it (disk0s2 → disk0,
// disk12s3 → disk12). Nothing when the text does not start with "disk" followed by a digit; what
// follows the digits is not checked.
std::optional<std::string> leadingWholeDiskID(std::string_view identifier);

}  // namespace drevon
