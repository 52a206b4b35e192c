#pragma once
// The platform where keys cannot be watched system-wide (a Wayland session, no display at all): handlers can be
// installed, but every registration is refused, so no event ever arrives.

#include "VyraKit/System/HotkeyHandlerList.hpp"
#include "VyraKit/System/VyraHotkeyPlatform.hpp"

namespace vyra {

class UnavailableHotkeyPlatform final : public VyraHotkeyPlatform {
public:
    HandlerRef installEventHandler(EventHandler handler) override { return handlers_.install(std::move(handler)); }
    void removeEventHandler(HandlerRef handler) override { handlers_.remove(handler); }
    std::optional<HotKeyRef> registerHotKey(std::uint32_t, std::uint32_t, VyraHotKeyID) override {
        return std::nullopt;
    }
    void unregisterHotKey(HotKeyRef) override {}

private:
    HotkeyHandlerList handlers_;
};

}  // namespace vyra
