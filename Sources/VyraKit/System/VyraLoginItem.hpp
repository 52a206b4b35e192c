#pragma once
// Starting the running application when the user logs in.

#include "VyraKit/System/VyraLoginItemService.hpp"

namespace vyra::VyraLoginItem {

// True exactly when the service reports the application registered and enabled (not while it waits for the
// user's approval).
bool isEnabled();
bool isEnabled(const VyraLoginItemService& service);

// Registers (true) or unregisters (false) the application; true when the service accepted the change. Its error
// is dropped.
bool setEnabled(bool enabled);
bool setEnabled(bool enabled, VyraLoginItemService& service);

}  // namespace vyra::VyraLoginItem
