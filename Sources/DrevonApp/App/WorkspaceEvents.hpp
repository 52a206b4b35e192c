#pragma once
// What the desktop tells the studio about the machine: a volume was mounted or unmounted, the machine woke from
// sleep. Observers are called on the main thread.

#include <cstdint>
#include <functional>

namespace drevon::app {

enum class WorkspaceEvent { didMount, didUnmount, didWake };

class WorkspaceEvents {
public:
    using Observer = std::function<void()>;
    // Names one registration; 0 names none.
    using Token = std::uint64_t;

    virtual ~WorkspaceEvents() = default;

    virtual Token addObserver(WorkspaceEvent event, Observer observer) = 0;
    // Harmless for a token already removed, or 0.
    virtual void removeObserver(Token token) = 0;
};

}  // namespace drevon::app
