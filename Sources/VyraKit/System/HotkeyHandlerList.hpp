#pragma once
// The installed hot-key event handlers of a platform, offered each event in installation order.

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "VyraKit/System/VyraHotkeyPlatform.hpp"

namespace vyra {

class HotkeyHandlerList {
public:
    VyraHotkeyPlatform::HandlerRef install(VyraHotkeyPlatform::EventHandler handler);
    // Waits for a delivery in progress, so the removed handler is never called afterwards.
    void remove(VyraHotkeyPlatform::HandlerRef ref);
    // The answer of the first handler that handles the event, else hotkeyEventNotHandled.
    std::int32_t deliver(const VyraHotkeyEvent& event);

private:
    std::mutex mutex_;
    VyraHotkeyPlatform::HandlerRef nextRef_ = 1;
    std::vector<std::pair<VyraHotkeyPlatform::HandlerRef, VyraHotkeyPlatform::EventHandler>> handlers_;
};

}  // namespace vyra
