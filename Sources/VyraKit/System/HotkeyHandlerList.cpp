/*
 * Keeps hot-key handlers under one mutex and offers an event to them in turn until one answers
 * hotkeyNoError. Handlers run while the lock is held, so a handler must not call install or
 * remove: the mutex is not recursive.
 */
#include "VyraKit/System/HotkeyHandlerList.hpp"

#include <algorithm>

namespace vyra {

VyraHotkeyPlatform::HandlerRef HotkeyHandlerList::install(VyraHotkeyPlatform::EventHandler handler) {
    std::lock_guard lock(mutex_);
    const auto ref = nextRef_++;
    handlers_.emplace_back(ref, std::move(handler));
    return ref;
}

void HotkeyHandlerList::remove(VyraHotkeyPlatform::HandlerRef ref) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [&](const auto& entry) { return entry.first == ref; });
}

std::int32_t HotkeyHandlerList::deliver(const VyraHotkeyEvent& event) {
    std::lock_guard lock(mutex_);
    for (const auto& [ref, handler] : handlers_) {
        if (const auto answer = handler(&event); answer == hotkeyNoError) return answer;
    }
    return hotkeyEventNotHandled;
}

}  // namespace vyra
