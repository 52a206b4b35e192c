#include "HostPlatform/InvokingUser.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace host {

namespace {

std::optional<uid_t> userIDFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) return std::nullopt;
    const std::string_view value(text);
    uid_t id = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), id);
    if (error != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
    return id;
}

}  // namespace

uid_t invokingUserID() {
    if (::geteuid() != 0) return ::getuid();
    return userIDFromEnvironment("SUDO_UID").value_or(userIDFromEnvironment("PKEXEC_UID").value_or(::getuid()));
}

}  // namespace host
