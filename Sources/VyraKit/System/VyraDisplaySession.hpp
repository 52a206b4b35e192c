#pragma once
// Which kind of graphical session the process runs in, from the environment. Global key grabs and the
// permission checks depend on it: an X11 server lets any client grab keys and read the screen, a Wayland
// compositor lets none.

#include <string_view>

namespace vyra {

enum class VyraDisplaySession { x11, wayland, none };

// Wayland when WAYLAND_DISPLAY is set or XDG_SESSION_TYPE says "wayland" (an X11 display offered beside it only
// serves X11 windows, so keys pressed elsewhere never reach it); X11 when DISPLAY is set; none otherwise.
VyraDisplaySession currentDisplaySession();

}  // namespace vyra
