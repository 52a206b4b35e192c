#pragma once
// A value a worker hands to the main thread where only the newest counts, such as a test's progress: a burst of
// values between two turns of the main thread is taken once, so the window shows it once instead of redrawing for
// each one in the same turn.

#include <mutex>
#include <optional>
#include <utility>

namespace drevon::app {

template <class Value>
class NewestValue {
public:
    // Any thread. Keeps `value` in place of one not yet taken; true when none was waiting, so the caller must hand
    // a take() to the main thread.
    bool put(Value value) {
        std::lock_guard lock(mutex_);
        const bool wasEmpty = !value_.has_value();
        value_ = std::move(value);
        return wasEmpty;
    }

    // The newest value put since the last take, if any; empties the slot.
    std::optional<Value> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(value_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::optional<Value> value_;
};

}  // namespace drevon::app
