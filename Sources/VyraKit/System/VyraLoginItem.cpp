/*
 * Reads and switches start at login, through a service passed in or, by default, the one
 * XdgAutostartLoginItem supplies.
 */
#include "VyraKit/System/VyraLoginItem.hpp"

#include <exception>

#include "VyraKit/System/XdgAutostartLoginItem.hpp"

namespace vyra::VyraLoginItem {

bool isEnabled() { return isEnabled(XdgAutostartLoginItem::mainApp()); }

// requiresApproval and notFound count as off, just like notRegistered.
bool isEnabled(const VyraLoginItemService& service) { return service.status() == VyraLoginItemStatus::enabled; }

bool setEnabled(bool enabled) {
    auto service = XdgAutostartLoginItem::mainApp();
    return setEnabled(enabled, service);
}

bool setEnabled(bool enabled, VyraLoginItemService& service) {
    try {
        if (enabled) {
            service.registerItem();
        } else {
            service.unregisterItem();
        }
        // Success means only that nothing was thrown; status() is not asked again.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vyra::VyraLoginItem
