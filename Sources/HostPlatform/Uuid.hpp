#pragma once
// Universally unique identifiers: random version 4, written as upper-case hyphenated text.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace host {

class Uuid {
public:
    Uuid() = default;  // the nil UUID
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    static Uuid random();
    // Accepts upper- or lower-case hyphenated text (8-4-4-4-12); anything else is absent.
    static std::optional<Uuid> parse(std::string_view text);

    std::string uuidString() const;  // upper-case, hyphenated
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

void toJson(Json& out, const Uuid& value);
void fromJson(const Json& in, Uuid& value);

}  // namespace host
