/*
 * Delivers notifications from a snapshot of the registered entries. Registering shares one entry
 * between the observer map and the returned Observation; posting copies the entries of a name
 * under the state mutex, releases it, then runs each handler under its entry's own mutex. A
 * running handler may take the state mutex, so waiting for an entry's mutex while holding the
 * state mutex could deadlock.
 */
#include "HostPlatform/NotificationCenter.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace host {

struct NotificationCenter::Entry {
    // Held while the handler runs; recursive so the handler may remove itself or post again.
    std::recursive_mutex callMutex;
    // Guarded by callMutex; a post that copied the entry before its removal finds false here and
    // skips the handler.
    bool active = true;
    Handler handler;
};

struct NotificationCenter::State {
    std::mutex mutex;
    // Ids only grow, so walking the inner map by key gives registration order.
    std::uint64_t nextId = 1;
    std::map<std::string, std::map<std::uint64_t, std::shared_ptr<Entry>>> observers;
};

NotificationCenter::Observation::Observation(std::weak_ptr<State> state, std::string name, std::uint64_t id,
                                             std::shared_ptr<Entry> entry)
    : state_(std::move(state)), name_(std::move(name)), id_(id), entry_(std::move(entry)) {}

NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : state_(std::move(other.state_)),
      name_(std::move(other.name_)),
      id_(other.id_),
      entry_(std::exchange(other.entry_, nullptr)) {}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        // Ends the old registration while name_ and id_ still identify it.
        remove();
        state_ = std::move(other.state_);
        name_ = std::move(other.name_);
        id_ = other.id_;
        entry_ = std::exchange(other.entry_, nullptr);
    }
    return *this;
}

void NotificationCenter::Observation::remove() {
    if (!entry_) return;
    // With the centre gone there is no map to clean, but the entry is still deactivated below.
    if (auto state = state_.lock()) {
        std::lock_guard lock(state->mutex);
        auto named = state->observers.find(name_);
        if (named != state->observers.end()) {
            named->second.erase(id_);
            if (named->second.empty()) state->observers.erase(named);
        }
    }
    {
        // Waits for a call in progress on another thread; on the calling thread the lock is already ours.
        std::lock_guard lock(entry_->callMutex);
        entry_->active = false;
    }
    // Comes after the lock's scope, as this may free the entry and its mutex.
    entry_.reset();
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Observation NotificationCenter::addObserver(std::string name, Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->handler = std::move(handler);
    std::lock_guard lock(state_->mutex);
    const auto id = state_->nextId++;
    // The key is copied here because the next line moves name away.
    state_->observers[name].emplace(id, entry);
    return Observation(state_, std::move(name), id, std::move(entry));
}

void NotificationCenter::post(const Notification& notification) const {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(state_->mutex);
        const auto named = state_->observers.find(notification.name);
        if (named == state_->observers.end()) return;
        // An observer added by a handler during this post misses it. If the first of two handlers
        // removes the second, the second is skipped though it is in targets.
        for (const auto& [id, entry] : named->second) targets.push_back(entry);
    }
    // Handlers run without the centre's lock, so they may add and remove observers and post freely.
    for (const auto& entry : targets) {
        std::lock_guard lock(entry->callMutex);
        if (entry->active && entry->handler) entry->handler(notification);
    }
}

void NotificationCenter::post(std::string name, std::map<std::string, std::string> userInfo) const {
    post(Notification{std::move(name), {}, std::move(userInfo)});
}

}  // namespace host
