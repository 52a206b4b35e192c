#include "VyraKit/System/HotkeyKeyTable.hpp"

#include <utility>

#include "VyraKit/System/VyraHotkeyDescriptor.hpp"

namespace vyra {
namespace {

constexpr std::pair<std::uint32_t, std::uint32_t> keysyms[] = {
    // Letters, digits and punctuation of the main block.
    {0x00, 'a'}, {0x01, 's'}, {0x02, 'd'}, {0x03, 'f'}, {0x04, 'h'}, {0x05, 'g'}, {0x06, 'z'}, {0x07, 'x'},
    {0x08, 'c'}, {0x09, 'v'}, {0x0B, 'b'}, {0x0C, 'q'}, {0x0D, 'w'}, {0x0E, 'e'}, {0x0F, 'r'}, {0x10, 'y'},
    {0x11, 't'}, {0x12, '1'}, {0x13, '2'}, {0x14, '3'}, {0x15, '4'}, {0x16, '6'}, {0x17, '5'}, {0x18, '='},
    {0x19, '9'}, {0x1A, '7'}, {0x1B, '-'}, {0x1C, '8'}, {0x1D, '0'}, {0x1E, ']'}, {0x1F, 'o'}, {0x20, 'u'},
    {0x21, '['}, {0x22, 'i'}, {0x23, 'p'}, {0x25, 'l'}, {0x26, 'j'}, {0x27, '\''}, {0x28, 'k'}, {0x29, ';'},
    {0x2A, '\\'}, {0x2B, ','}, {0x2C, '/'}, {0x2D, 'n'}, {0x2E, 'm'}, {0x2F, '.'}, {0x32, '`'},
    // Editing and navigation keys.
    {0x24, 0xFF0D /* Return */}, {0x30, 0xFF09 /* Tab */}, {0x31, ' '}, {0x33, 0xFF08 /* BackSpace */},
    {0x35, 0xFF1B /* Escape */}, {0x72, 0xFF6A /* Help */}, {0x73, 0xFF50 /* Home */}, {0x74, 0xFF55 /* Prior */},
    {0x75, 0xFFFF /* Delete */}, {0x77, 0xFF57 /* End */}, {0x79, 0xFF56 /* Next */}, {0x7B, 0xFF51 /* Left */},
    {0x7C, 0xFF53 /* Right */}, {0x7D, 0xFF54 /* Down */}, {0x7E, 0xFF52 /* Up */},
    // Function keys (F1 is 0xFFBE, the rest follow in order).
    {0x7A, 0xFFBE}, {0x78, 0xFFBF}, {0x63, 0xFFC0}, {0x76, 0xFFC1}, {0x60, 0xFFC2}, {0x61, 0xFFC3}, {0x62, 0xFFC4},
    {0x64, 0xFFC5}, {0x65, 0xFFC6}, {0x6D, 0xFFC7}, {0x67, 0xFFC8}, {0x6F, 0xFFC9}, {0x69, 0xFFCA}, {0x6B, 0xFFCB},
    {0x71, 0xFFCC}, {0x6A, 0xFFCD}, {0x40, 0xFFCE}, {0x4F, 0xFFCF}, {0x50, 0xFFD0}, {0x5A, 0xFFD1},
    // Keypad (KP_0 is 0xFFB0, the digits follow in order).
    {0x52, 0xFFB0}, {0x53, 0xFFB1}, {0x54, 0xFFB2}, {0x55, 0xFFB3}, {0x56, 0xFFB4}, {0x57, 0xFFB5}, {0x58, 0xFFB6},
    {0x59, 0xFFB7}, {0x5B, 0xFFB8}, {0x5C, 0xFFB9}, {0x41, 0xFFAE /* KP_Decimal */}, {0x43, 0xFFAA /* KP_Multiply */},
    {0x45, 0xFFAB /* KP_Add */}, {0x47, 0xFF0B /* Clear */}, {0x4B, 0xFFAF /* KP_Divide */},
    {0x4C, 0xFF8D /* KP_Enter */}, {0x4E, 0xFFAD /* KP_Subtract */}, {0x51, 0xFFBD /* KP_Equal */},
};

constexpr std::uint16_t x11Shift = 1 << 0;
constexpr std::uint16_t x11Control = 1 << 2;
constexpr std::uint16_t x11Mod1 = 1 << 3;
constexpr std::uint16_t x11Mod4 = 1 << 6;

constexpr std::pair<std::uint32_t, std::uint16_t> modifierBits[] = {
    {VyraHotkeyDescriptor::commandModifier, x11Mod4},
    {VyraHotkeyDescriptor::shiftModifier, x11Shift},
    {VyraHotkeyDescriptor::optionModifier, x11Mod1},
    {VyraHotkeyDescriptor::controlModifier, x11Control},
};

}  // namespace

std::optional<std::uint32_t> keysymForVirtualKeyCode(std::uint32_t keyCode) {
    for (const auto& [code, keysym] : keysyms) {
        if (code == keyCode) return keysym;
    }
    return std::nullopt;
}

std::uint16_t x11ModifierMask(std::uint32_t modifiers) {
    std::uint16_t mask = 0;
    for (const auto& [bit, x11] : modifierBits) {
        if (modifiers & bit) mask |= x11;
    }
    return mask;
}

}  // namespace vyra
