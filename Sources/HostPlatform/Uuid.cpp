/*
 * Makes random version 4 UUIDs and converts UUIDs to and from their 36-character text. The JSON
 * functions go through that same text form, so parsing is the one place where outside text is
 * checked.
 */
#include "HostPlatform/Uuid.hpp"

#include <fmt/format.h>
#include <sys/random.h>

#include <random>

#include "HostPlatform/JsonCodec.hpp"

namespace host {

// Straight from the kernel's generator: the crypto library's would load its configuration and providers on the
// first call, megabytes for sixteen bytes.
Uuid Uuid::random() {
    std::array<std::uint8_t, 16> bytes{};
    // A failed or short read refills all sixteen bytes from the standard library's device, so no
    // zero bytes are left over.
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
    }
    // The upper four bits become 4 and the lower four stay random: 0xAB turns into 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // 32 digits and 4 hyphens. With the length fixed and each group of even length, a digit pair
    // never spans a hyphen, text[i + 1] stays in range and exactly sixteen bytes are filled.
    if (text.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return Uuid(bytes);
}

// Written in upper case while parsing takes either case, so a lower-case text comes back in
// capitals.
std::string Uuid::uuidString() const {
    const auto& b = bytes_;
    return fmt::format("{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
                       b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                       b[15]);
}

void toJson(Json& out, const Uuid& value) { out = value.uuidString(); }

void fromJson(const Json& in, Uuid& value) {
    if (!in.is_string()) throw JsonDecodeError("expected a UUID text");
    const auto parsed = Uuid::parse(in.get_ref<const std::string&>());
    if (!parsed) throw JsonDecodeError("invalid UUID \"" + in.get<std::string>() + "\"");
    // Assigned last, so `value` is untouched when either check throws.
    value = *parsed;
}

}  // namespace host
