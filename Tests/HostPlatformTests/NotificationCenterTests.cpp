/*
 * Exercises named notifications and a one-shot flag, on one thread and across several. addObserver
 * ties a handler to a name and returns an observation; post calls the handlers of that name until
 * the observation is removed or destroyed. Handlers here capture local variables by reference or
 * raw pointer, so an observation must end before what its handler uses.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "HostPlatform/LockedFlag.hpp"
#include "HostPlatform/NotificationCenter.hpp"

namespace {

using host::Notification;
using host::NotificationCenter;

TEST(NotificationCenter, DeliversByNameInRegistrationOrderUntilTheObservationEnds) {
    NotificationCenter center;
    std::vector<std::string> calls;
    auto first = center.addObserver("com.brantovel.a", [&](const Notification& n) {
        calls.push_back("first " + n.userInfo.at("disk"));
    });
    {
        // Both observations end with this block, without a call to remove(), so the later posts
        // reach neither handler.
        auto second = center.addObserver("com.brantovel.a", [&](const Notification&) { calls.push_back("second"); });
        auto other = center.addObserver("com.brantovel.b", [&](const Notification&) { calls.push_back("other"); });
        center.post("com.brantovel.a", {{"disk", "disk2"}});
    }
    center.post("com.brantovel.a", {{"disk", "disk3"}});
    center.post("com.brantovel.b");
    first.remove();
    center.post("com.brantovel.a", {{"disk", "disk4"}});
    EXPECT_EQ(calls, (std::vector<std::string>{"first disk2", "second", "first disk3"}));
}

TEST(NotificationCenter, HandlerMayRemoveItselfAndPostAgain) {
    NotificationCenter center;
    int onceCalls = 0, laterCalls = 0, echoes = 0;
    // Declared before it is assigned so that the handler can capture it by reference and remove
    // it.
    NotificationCenter::Observation once;
    once = center.addObserver("tick", [&](const Notification&) {
        ++onceCalls;
        // Removal from inside the running handler must not wait for that call to finish, or it
        // would wait for itself. The nested post likewise needs the center to be usable during
        // delivery.
        once.remove();
        center.post("echo");
    });
    auto later = center.addObserver("tick", [&](const Notification&) { ++laterCalls; });
    auto echo = center.addObserver("echo", [&](const Notification&) { ++echoes; });
    // The first tick runs both handlers and one echo; the second reaches only the later one,
    // giving 1, 2 and 1.
    center.post("tick");
    center.post("tick");
    EXPECT_EQ(onceCalls, 1);
    EXPECT_EQ(laterCalls, 2);
    EXPECT_EQ(echoes, 1);
    EXPECT_FALSE(once.isActive());
}

// An owner that removes its observation and then frees what the handler uses must never see a late call from a
// posting thread (the sanitizer catches the use after free).
TEST(NotificationCenter, RemovalWaitsForACallInProgressOnAnotherThread) {
    NotificationCenter center;
    std::atomic<bool> done{false};
    std::thread poster([&] {
        while (!done) center.post("io");
    });
    for (int i = 0; i < 2000; ++i) {
        auto counter = std::make_unique<int>(0);
        // The handler holds a raw pointer and does not keep the counter alive, so freeing it below
        // is a real test of remove().
        auto observation = center.addObserver("io", [raw = counter.get()](const Notification&) {
            ++*raw;
            std::this_thread::yield();  // widens the window in which a faulty removal would free the counter
            ++*raw;
        });
        observation.remove();
        counter.reset();
    }
    // Ends the poster's loop; without it join() would wait forever.
    done = true;
    poster.join();
}

TEST(LockedFlag, ExactlyOneOfManyCallersWinsTestAndSet) {
    host::LockedFlag flag;
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            // testAndSet returns the previous value, so false marks the one caller that found the
            // flag clear.
            if (!flag.testAndSet()) ++winners;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(winners, 1);
    EXPECT_TRUE(flag.get());
    flag.set(false);
    EXPECT_FALSE(flag.get());
}

}  // namespace
