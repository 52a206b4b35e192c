/*
 * Finds the whole-disk name at the front of an identifier by counting the ASCII digits after
 * "disk": disk12s3 has two, so its first six characters are returned.
 */
#include "DrevonCore/Engine/DiskIdentifierPrefix.hpp"

#include <algorithm>

namespace drevon {

std::optional<std::string> leadingWholeDiskID(std::string_view identifier) {
    constexpr std::string_view prefix = "disk";
    if (!identifier.starts_with(prefix)) return std::nullopt;
    const auto rest = identifier.substr(prefix.size());
    const auto digits = std::find_if(rest.begin(), rest.end(), [](char c) { return c < '0' || c > '9'; }) - rest.begin();
    if (digits == 0) return std::nullopt;
    return std::string(identifier.substr(0, prefix.size() + static_cast<std::size_t>(digits)));
}

}  // namespace drevon
