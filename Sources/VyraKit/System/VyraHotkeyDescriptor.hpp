#pragma once
// One keyboard shortcut: the key's virtual key code and the modifier mask, in the values the settings and the
// menu-bar application store (control+option+shift+S is key code 1 with modifiers 6656).

#include <cstddef>
#include <cstdint>
#include <functional>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

struct VyraHotkeyDescriptor {
    // Modifier bits, added together.
    static constexpr std::uint32_t commandModifier = 256;
    static constexpr std::uint32_t shiftModifier = 512;
    static constexpr std::uint32_t optionModifier = 2048;
    static constexpr std::uint32_t controlModifier = 4096;

    static constexpr std::uint32_t cmdShiftFlag = commandModifier + shiftModifier;
    static constexpr std::uint32_t cmdOptionFlag = commandModifier + optionModifier;

    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;

    bool operator==(const VyraHotkeyDescriptor&) const = default;
};

void toJson(host::Json& out, const VyraHotkeyDescriptor& value);
void fromJson(const host::Json& in, VyraHotkeyDescriptor& value);

}  // namespace vyra

template <>
struct std::hash<vyra::VyraHotkeyDescriptor> {
    std::size_t operator()(const vyra::VyraHotkeyDescriptor& d) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{d.keyCode} << 32) | d.carbonModifiers);
    }
};
