/*
 * Picks the hotkey platform from the display session: X11 is tried on the display that DISPLAY
 * names, and any other session or a failed connection gets the platform that refuses
 * registrations.
 */
#include <cstdlib>

#include "VyraKit/System/UnavailableHotkeyPlatform.hpp"
#include "VyraKit/System/VyraDisplaySession.hpp"
#include "VyraKit/System/VyraHotkeyPlatform.hpp"
#include "VyraKit/System/X11HotkeyPlatform.hpp"

namespace vyra {

std::shared_ptr<VyraHotkeyPlatform> makeSystemHotkeyPlatform() {
    if (currentDisplaySession() == VyraDisplaySession::x11) {
        if (auto platform = connectX11HotkeyPlatform(std::getenv("DISPLAY"))) return platform;
    }
    return std::make_shared<UnavailableHotkeyPlatform>();
}

}  // namespace vyra
