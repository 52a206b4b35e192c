#pragma once
// A Boolean that several threads read and change, guarded by its own mutex.

#include <mutex>

namespace host {

class LockedFlag {
public:
    explicit LockedFlag(bool initial = false) : value_(initial) {}
    LockedFlag(const LockedFlag&) = delete;
    LockedFlag& operator=(const LockedFlag&) = delete;

    bool get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(bool value) {
        std::lock_guard lock(mutex_);
        value_ = value;
    }

    // Sets the flag and tells whether it was already set, in one step: exactly one of several callers gets false.
    bool testAndSet() {
        std::lock_guard lock(mutex_);
        const bool previous = value_;
        value_ = true;
        return previous;
    }

private:
    mutable std::mutex mutex_;
    bool value_;
};

}  // namespace host
