/*
 * Header lookup is a linear scan that lowercases each stored name on the way and returns a copy,
 * which outlives the response.
 */
#include "VyraKit/Cloud/VyraHttpSession.hpp"

#include "HostPlatform/UnicodeText.hpp"

namespace vyra {

std::optional<std::string> VyraHttpResponse::header(std::string_view name) const {
    const auto wanted = host::lowercased(name);
    for (const auto& [field, value] : headers) {
        if (host::lowercased(field) == wanted) return value;
    }
    return std::nullopt;
}

}  // namespace vyra
