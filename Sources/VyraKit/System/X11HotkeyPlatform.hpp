#pragma once
// Hot keys on an X11 display: each registration is a passive grab of the key on the root window, so the server
// hands the key press to us whichever window has the focus. A combination another client has grabbed is refused,
// as is one registered twice. Caps Lock and Num Lock do not matter: the combination is grabbed with and without
// them.
//
// Key presses are read on a thread of the platform's own, which is also where the installed handlers run.

#include <memory>
#include <string>

#include "VyraKit/System/VyraHotkeyPlatform.hpp"

namespace vyra {

// Connects to `displayName` (":1"); absent when the display cannot be reached.
std::shared_ptr<VyraHotkeyPlatform> connectX11HotkeyPlatform(const std::string& displayName);

}  // namespace vyra
