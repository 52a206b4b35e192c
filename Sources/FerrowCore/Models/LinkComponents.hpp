#pragma once
// The parts of a command link the library reads: its scheme, its host and its query items,
// split the way generic URI syntax does, without resolving against a base.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrow {

struct LinkQueryItem {
    std::string name;                  // percent-decoded
    std::optional<std::string> value;  // absent for an item written without "="
};

struct LinkComponents {
    std::optional<std::string> scheme;
    std::optional<std::string> host;  // percent-decoded; absent without an authority
    // Empty when the link has no query or a query item is not well-formed percent-encoding.
    std::vector<LinkQueryItem> queryItems;

    static LinkComponents split(std::string_view link);
};

}  // namespace ferrow
