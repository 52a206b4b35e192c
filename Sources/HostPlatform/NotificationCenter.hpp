#pragma once
// In-process notifications: a poster names an event, every observer registered for that name is called
// synchronously on the posting thread, in the order they registered.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace host {

struct Notification {
    std::string name;
    std::any object;
    std::map<std::string, std::string> userInfo;
};

class NotificationCenter {
    struct State;
    struct Entry;

public:
    using Handler = std::function<void(const Notification&)>;

    // Keeps an observer registered; removing it, or destroying it, unregisters. Once removal has returned the
    // handler is not running on any other thread and is never called again. A handler may remove its own
    // observation while it runs. Do not remove an observation while holding a lock its handler takes.
    class Observation {
    public:
        Observation() = default;
        ~Observation() { remove(); }
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;

        void remove();
        bool isActive() const { return entry_ != nullptr; }

    private:
        friend class NotificationCenter;
        Observation(std::weak_ptr<State> state, std::string name, std::uint64_t id, std::shared_ptr<Entry> entry);

        std::weak_ptr<State> state_;
        std::string name_;
        std::uint64_t id_ = 0;
        std::shared_ptr<Entry> entry_;
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's default centre.
    static NotificationCenter& shared();

    [[nodiscard]] Observation addObserver(std::string name, Handler handler);

    void post(const Notification& notification) const;
    void post(std::string name, std::map<std::string, std::string> userInfo = {}) const;

private:
    std::shared_ptr<State> state_;
};

}  // namespace host
