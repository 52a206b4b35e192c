/*
 * Picks the session by precedence: WAYLAND_DISPLAY=wayland-0 beside DISPLAY=:0 gives wayland.
 */
#include "VyraKit/System/VyraDisplaySession.hpp"

#include <cstdlib>

namespace vyra {
namespace {

// Unset and empty variables both give an empty view, so the callers need one test.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

VyraDisplaySession currentDisplaySession() {
    if (!environment("WAYLAND_DISPLAY").empty() || environment("XDG_SESSION_TYPE") == "wayland") {
        return VyraDisplaySession::wayland;
    }
    if (!environment("DISPLAY").empty()) return VyraDisplaySession::x11;
    return VyraDisplaySession::none;
}

}  // namespace vyra
