/*
 * Wraps the host's notification centre for use inside one process and chooses the default centre.
 * The optional text travels in the notification's object field and is unwrapped before the handler
 * sees it.
 */
#include "VyraKit/System/VyraDistributedNotificationCenter.hpp"

#include <any>

namespace vyra {

void VyraInProcessNotificationCenter::post(const std::string& name, const std::optional<std::string>& object) {
    centre_.post(host::Notification{.name = name, .object = object, .userInfo = {}});
}

host::NotificationCenter::Observation VyraInProcessNotificationCenter::addObserver(const std::string& name,
                                                                                   Handler handler) {
    return centre_.addObserver(name, [handler = std::move(handler)](const host::Notification& notification) {
        // The pointer form of any_cast gives null for another type instead of throwing; the
        // handler then gets no text.
        const auto* object = std::any_cast<std::optional<std::string>>(&notification.object);
        handler(object ? *object : std::nullopt);
    });
}

VyraDistributedNotificationCenter& VyraDistributedNotificationCenter::defaultCenter() {
    // Initialised once, even when several threads call first, so the choice of centre holds until
    // the program ends.
    static const std::unique_ptr<VyraDistributedNotificationCenter> centre = [] {
        auto sessionBus = connectSessionBusNotificationCenter();
        return sessionBus ? std::move(sessionBus) : std::make_unique<VyraInProcessNotificationCenter>();
    }();
    return *centre;
}

}  // namespace vyra
