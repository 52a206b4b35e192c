/*
 * Ties the platform's hot-key events to actions run on the main thread. A registration's id links
 * its platform reference, its action and the event a press brings back. The event handler only
 * checks the signature and posts the id; the action is found later, in the posted task.
 */
#include "VyraKit/System/VyraGlobalHotkeyManager.hpp"

#include <utility>

namespace vyra {

VyraGlobalHotkeyManager::VyraGlobalHotkeyManager(std::shared_ptr<VyraMainThreadDispatcher> mainThread)
    : VyraGlobalHotkeyManager(makeSystemHotkeyPlatform(), std::move(mainThread)) {}

VyraGlobalHotkeyManager::VyraGlobalHotkeyManager(std::shared_ptr<VyraHotkeyPlatform> platform,
                                                 std::shared_ptr<VyraMainThreadDispatcher> mainThread)
    : platform_(std::move(platform)), mainThread_(std::move(mainThread)) {
    // Installed last: the platform may call the handler from its own thread at once, and the
    // handler reads the other members.
    eventHandlerRef_ =
        platform_->installEventHandler([this](const VyraHotkeyEvent* event) { return handleHotKeyEvent(event); });
}

VyraGlobalHotkeyManager::~VyraGlobalHotkeyManager() {
    // Comes before the rest of the teardown, since a handler still running uses this object.
    if (eventHandlerRef_) platform_->removeEventHandler(*eventHandlerRef_);
    unregisterAll();
}

std::optional<std::uint32_t> VyraGlobalHotkeyManager::registerHotkey(const VyraHotkeyDescriptor& descriptor,
                                                                      Action action) {
    const std::uint32_t id = nextID_++;
    const auto ref = platform_->registerHotKey(descriptor.keyCode, descriptor.carbonModifiers, {signature, id});
    if (!ref) return std::nullopt;
    // Stored only once the platform has accepted. A press that arrives before this point still
    // finds its action, because the lookup is a later task on this same thread.
    hotKeyRefs_[id] = *ref;
    (*handlers_)[id] = std::move(action);
    return id;
}

void VyraGlobalHotkeyManager::unregister(std::uint32_t id) {
    const auto ref = hotKeyRefs_.find(id);
    if (ref != hotKeyRefs_.end()) {
        platform_->unregisterHotKey(ref->second);
        hotKeyRefs_.erase(ref);
    }
    handlers_->erase(id);
}

void VyraGlobalHotkeyManager::unregisterAll() {
    for (const auto& [id, ref] : hotKeyRefs_) platform_->unregisterHotKey(ref);
    hotKeyRefs_.clear();
    // Empties the shared map without replacing it, so lookups already posted find no action; ids
    // are not reused, so they cannot hit a newer one.
    handlers_->clear();
}

std::int32_t VyraGlobalHotkeyManager::handleHotKeyEvent(const VyraHotkeyEvent* event) {
    if (!event || !event->hotKeyID) return hotkeyEventNotHandled;
    // Another component's hot key: the answer lets the platform offer the event to the next
    // handler.
    if (event->hotKeyID->signature != signature) return hotkeyEventNotHandled;
    // The action is looked up when the task runs, so one unregistered in the meantime does not run.
    mainThread_->post([handlers = std::weak_ptr<Handlers>(handlers_), id = event->hotKeyID->id] {
        // Holding the map here keeps it alive even if the action destroys the manager.
        const auto live = handlers.lock();
        if (!live) return;
        const auto found = live->find(id);
        if (found == live->end()) return;
        const auto action = found->second;  // the action may unregister itself
        action();
    });
    return hotkeyNoError;
}

}  // namespace vyra
