#pragma once
// What the suite's buses reach outside themselves: the desktop's applications, the notifications between processes
// and the clock. The system's by default; tests pass fakes.

#include "HostPlatform/Clock.hpp"
#include "VyraKit/System/VyraDistributedNotificationCenter.hpp"
#include "VyraKit/System/VyraWorkspace.hpp"

namespace vyra {

struct VyraSuiteServices {
    VyraWorkspace& workspace;
    VyraDistributedNotificationCenter& notifications;
    host::Clock& clock;

    static VyraSuiteServices system() {
        return {VyraWorkspace::system(), VyraDistributedNotificationCenter::defaultCenter(),
                host::SystemClock::shared()};
    }
};

}  // namespace vyra
