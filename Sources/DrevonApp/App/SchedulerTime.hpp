#pragma once

#include "DrevonApp/App/Scheduler.hpp"

namespace drevon::app {

// `from` moved on by `by` (a negative step counts as none), stopping at the latest time there is.
inline Scheduler::MonotonicTime saturatingLater(Scheduler::MonotonicTime from, Scheduler::Duration by) {
    if (by <= Scheduler::Duration::zero()) return from;
    return by > Scheduler::MonotonicTime::max() - from ? Scheduler::MonotonicTime::max() : from + by;
}

}  // namespace drevon::app
