#pragma once
// The standard commands of the menu bar sent where the desktop would send them: edit commands to the widget with
// keyboard focus, window commands to the active window or to all of the application's windows. A command is
// named by its selector ("copy:", "performClose:"); it can be sent only while something takes it.

#include <string_view>

namespace vyra::VyraResponderChain {

// True when the focused widget edits text (a line edit, text edit or plain-text edit, or a subclass).
bool isTextInputFocused();

// Whether a receiver for the command exists now.
bool canSend(std::string_view selector);

// Sends the command; false when nothing took it.
bool send(std::string_view selector);

}  // namespace vyra::VyraResponderChain
