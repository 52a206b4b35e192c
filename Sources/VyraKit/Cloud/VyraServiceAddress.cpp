/*
 * Picks a service address from its configured sources and judges addresses by scheme and host. The
 * two steps are separate: the picked text comes back trimmed but unchecked. Both address checks
 * begin with parsesAsURL and share the loopback test for plain http.
 */
#include "VyraKit/Cloud/VyraServiceAddress.hpp"

#include <cstdlib>

#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/UrlComponents.hpp"
#include "HostPlatform/UserDefaults.hpp"

namespace vyra {

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1" || host == "[::1]") return true;
    if (!host.starts_with("127.")) return false;
    // A name such as 127.example.com passes the prefix test too, but its letters keep it from
    // counting as this machine.
    return host.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool parsesAsURL(std::string_view text) {
    for (const unsigned char c : text) {
        // Read as signed char, UTF-8 bytes from 0x80 up would be negative and be refused as
        // control characters.
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return host::UrlComponents::parse(text).has_value();
}

bool isServiceAddress(std::string_view url) {
    if (!parsesAsURL(url)) return false;
    const auto parts = host::UrlComponents::parse(url);
    if (!parts || !parts->host || parts->host->empty()) return false;
    if (parts->scheme == "https") return true;
    return parts->scheme == "http" && isLoopbackHost(*parts->host);
}

// Not the negation of isServiceAddress: unparsable text and an ftp address give false from both.
bool isPlainHttpToAnotherMachine(std::string_view url) {
    if (!parsesAsURL(url)) return false;
    const auto parts = host::UrlComponents::parse(url);
    return parts && parts->scheme == "http" && parts->host && !parts->host->empty() && !isLoopbackHost(*parts->host);
}

std::string trimmingSlashes(std::string_view text) {
    const auto first = text.find_first_not_of('/');
    if (first == std::string_view::npos) return {};
    // For "//a/b/" first is 2 and the last non-slash is 4, so three characters remain: "a/b".
    return std::string(text.substr(first, text.find_last_not_of('/') - first + 1));
}

std::optional<std::string> configuredServiceAddress(const std::optional<std::string>& override,
                                                    const char* environmentVariable, std::string_view defaultsKey) {
    std::optional<std::string> environment;
    if (const char* value = std::getenv(environmentVariable)) environment = value;
    const auto stored = host::UserDefaults::standard().string(std::string(defaultsKey));
    for (const auto& candidate : {override, environment, stored}) {
        if (!candidate) continue;
        auto trimmed = host::trimmingWhitespaceAndNewlines(*candidate);
        if (!trimmed.empty()) return trimmed;
    }
    return std::nullopt;
}

}  // namespace vyra
