#pragma once

#include <QKeySequence>

#include <string_view>

#include "VyraKit/Design/VyraMenuModel.hpp"

namespace vyra {

// The shortcut of a key equivalent: Command as Ctrl, Option as Alt, Control as Meta; a capital letter adds Shift.
// An empty key gives no shortcut, whatever the modifiers say.
QKeySequence vyraShortcut(std::string_view keyEquivalent, VyraKeyModifiers modifiers);

}  // namespace vyra
