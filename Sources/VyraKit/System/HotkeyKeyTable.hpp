#pragma once
// Stored shortcuts name keys by their virtual key code on the keyboard layout the menu-bar application was made
// for; an X11 server knows keys by keysym. These tables translate a shortcut into the server's terms.

#include <cstdint>
#include <optional>

namespace vyra {

// The keysym of the key a virtual key code names (1 is "s"); absent for codes of keys not in the table.
std::optional<std::uint32_t> keysymForVirtualKeyCode(std::uint32_t keyCode);

// The X11 modifier mask of a VyraHotkeyDescriptor modifier mask: command is Super (Mod4), option is Alt (Mod1).
// Other bits have no counterpart and are left out.
std::uint16_t x11ModifierMask(std::uint32_t modifiers);

}  // namespace vyra
