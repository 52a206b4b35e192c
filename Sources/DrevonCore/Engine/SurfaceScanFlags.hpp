#pragma once
// The pause and cancel checks every scan makes before each read of the medium.

#include <chrono>
#include <functional>
#include <thread>

namespace drevon {

inline bool isSet(const std::function<bool()>& flag) { return flag && flag(); }

// Sleeps in 50 ms steps while paused; false once cancelled.
inline bool waitUnlessCancelled(const std::function<bool()>& isPaused, const std::function<bool()>& shouldCancel) {
    while (isSet(isPaused) && !isSet(shouldCancel)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !isSet(shouldCancel);
}

}  // namespace drevon
