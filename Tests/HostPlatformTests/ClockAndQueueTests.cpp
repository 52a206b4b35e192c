/*
 * Tests a clock that is moved by hand and a queue that runs tasks after a delay. With ManualClock,
 * due tasks have run by the time advance returns, so the checks follow at once and no test sleeps.
 * Only the last test uses the real clock, where a task runs on another thread and has to be waited
 * for.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "HostPlatform/DelayedTaskQueue.hpp"
#include "HostPlatform/Iso8601.hpp"

namespace {

using namespace std::chrono_literals;
using host::DelayedTaskQueue;
using host::ManualClock;

TEST(ManualClock, AdvanceMovesMonotonicAndWallTimeTogether) {
    ManualClock clock;
    const auto start = clock.now();
    EXPECT_EQ(host::iso8601::format(clock.wallNow()), "2026-12-14T04:27:34Z");
    clock.advance(90s);
    // A negative step is ignored by both clocks: 04:27:34 plus 90 s alone gives the 04:29:04
    // expected below.
    clock.advance(-5s);
    EXPECT_EQ(clock.now() - start, 90s);
    EXPECT_EQ(host::iso8601::format(clock.wallNow()), "2026-12-14T04:29:04Z");
}

TEST(DelayedTaskQueue, RunsDueTasksInOrderAsTheManualClockAdvances) {
    ManualClock clock;
    DelayedTaskQueue queue(clock);
    std::vector<std::string> log;
    auto stamp = [&](std::string name) {
        // The name is copied because the parameter is gone once stamp returns. The clock is read
        // when the task runs, so the log shows the time the task itself saw.
        return [&, name] { log.push_back(name + "@" + std::to_string((clock.now().time_since_epoch()) / 1s)); };
    };
    queue.schedule(3s, stamp("c"));
    queue.schedule(1s, stamp("a"));
    queue.schedule(1s, stamp("b"));  // same moment: order of scheduling
    queue.schedule(10s, stamp("late"));
    // A task that schedules another inside the step sees it run at its own time.
    queue.schedule(2s, [&] {
        log.push_back("chain@2");
        queue.schedule(2s, stamp("chained"));
    });
    clock.advance(500ms);
    EXPECT_TRUE(log.empty());
    // The clock now stands at 4.5 s, yet each task saw its own due second. The chained task was
    // due at 2 + 2 = 4 s and so ran within this same step, while "late" at 10 s did not.
    clock.advance(4s);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1", "b@1", "chain@2", "c@3", "chained@4"}));
}

TEST(DelayedTaskQueue, CancelledTasksAndTasksAfterStopNeverRun) {
    ManualClock clock;
    DelayedTaskQueue queue(clock);
    // Each task adds a different power of ten, so the sum tells which of them ran.
    int ran = 0;
    auto debounce = queue.schedule(2s, [&] { ran += 1; });
    queue.schedule(3s, [&] { ran += 10; });
    EXPECT_TRUE(debounce.cancel());
    // A second cancel finds nothing left to cancel and says so.
    EXPECT_FALSE(debounce.cancel());
    clock.advance(5s);
    EXPECT_EQ(ran, 10);

    queue.schedule(1s, [&] { ran += 100; });
    queue.cancelAll();
    // Scheduled after cancelAll, so it is stop that has to drop this one; the task after stop must
    // not run either.
    queue.schedule(1s, [&] { ran += 1000; });
    queue.stop();
    queue.schedule(1s, [&] { ran += 10000; });
    clock.advance(5s);
    EXPECT_EQ(ran, 10);
}

TEST(DelayedTaskQueue, ATaskMayStopItsOwnQueueAndAThrowingTaskDoesNotStopTheOthers) {
    ManualClock clock;
    auto queue = std::make_unique<DelayedTaskQueue>(clock);
    int ran = 0;
    queue->schedule(1s, [] { throw std::runtime_error("broken task"); });
    queue->schedule(2s, [&] { ++ran; });
    // Destroys the queue from inside its own task while advance is still under way; the task due
    // at 4 s goes with it, which leaves ran at 1.
    queue->schedule(3s, [&] { queue.reset(); });
    queue->schedule(4s, [&] { ran += 100; });
    clock.advance(10s);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(queue, nullptr);
}

TEST(DelayedTaskQueue, RealClockRunsTasksOnItsThreadAndDestructionDropsPendingOnes) {
    std::promise<std::thread::id> ran;
    auto pendingRan = std::make_shared<bool>(false);
    {
        DelayedTaskQueue queue;
        queue.schedule(0s, [&] { ran.set_value(std::this_thread::get_id()); });
        queue.schedule(1h, [pendingRan] { *pendingRan = true; });
        // get blocks until the task has run, so the immediate task is finished before the queue is
        // destroyed.
        EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
    }
    EXPECT_FALSE(*pendingRan);
}

}  // namespace
