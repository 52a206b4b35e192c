#pragma once
// Keyboard shortcuts that work while another application is in front. Each registration gets an id of its own;
// pressing the shortcut runs its action on the main thread, always after the platform's event handler has returned.
//
// Used on the main thread only (registration, unregistration and the actions). Ids start at 1 and are never
// reused: a registration the platform refuses spends its id too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "VyraKit/System/VyraHotkeyDescriptor.hpp"
#include "VyraKit/System/VyraHotkeyPlatform.hpp"
#include "VyraKit/System/VyraMainThreadDispatcher.hpp"

namespace vyra {

class VyraGlobalHotkeyManager {
public:
    using Action = std::function<void()>;

    // The signature every registration of the manager carries.
    static constexpr std::uint32_t signature = fourCharCode("VYRA");

    // On this session's platform (see makeSystemHotkeyPlatform).
    explicit VyraGlobalHotkeyManager(std::shared_ptr<VyraMainThreadDispatcher> mainThread);
    // Installs the manager's event handler on `platform`.
    VyraGlobalHotkeyManager(std::shared_ptr<VyraHotkeyPlatform> platform,
                            std::shared_ptr<VyraMainThreadDispatcher> mainThread);
    // Removes the event handler and every registration, so no event can reach a manager that is gone; actions
    // already posted find nothing to run.
    ~VyraGlobalHotkeyManager();
    VyraGlobalHotkeyManager(const VyraGlobalHotkeyManager&) = delete;
    VyraGlobalHotkeyManager& operator=(const VyraGlobalHotkeyManager&) = delete;

    // The new registration's id, or absent when the platform refuses the shortcut (nothing is stored then).
    std::optional<std::uint32_t> registerHotkey(const VyraHotkeyDescriptor& descriptor, Action action);
    // An id that is not registered changes nothing.
    void unregister(std::uint32_t id);
    // The event handler stays installed and ids keep counting.
    void unregisterAll();

private:
    using Handlers = std::unordered_map<std::uint32_t, Action>;

    std::int32_t handleHotKeyEvent(const VyraHotkeyEvent* event);

    std::shared_ptr<VyraHotkeyPlatform> platform_;
    std::shared_ptr<VyraMainThreadDispatcher> mainThread_;
    std::uint32_t nextID_ = 1;
    std::unordered_map<std::uint32_t, VyraHotkeyPlatform::HotKeyRef> hotKeyRefs_;
    // Shared with the posted lookups, which hold it weakly: a lookup that runs after the manager is gone does nothing.
    std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
    std::optional<VyraHotkeyPlatform::HandlerRef> eventHandlerRef_;
};

}  // namespace vyra
