/*
 * Checks delayed, posted and cancelled tasks on two schedulers. ManualScheduler is driven by the
 * test: advance moves its clock and runs what falls due, while waitAndRunPosted lets in tasks
 * posted by another thread. QtScheduler runs its tasks while the test pumps the Qt event loop, so
 * those tests loop on processEvents with a five-second limit instead of hanging on a lost task.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/App/QtScheduler.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace drevon::app {
namespace {

using namespace std::chrono_literals;

TEST(ManualSchedulerTests, TasksRunAtTheirTimesInOrderAndCancelledOnesNever) {
    ManualScheduler scheduler;
    std::vector<std::string> ran;
    scheduler.postDelayed(2s, [&] { ran.push_back("b"); });
    const auto cancelled = scheduler.postDelayed(1s, [&] { ran.push_back("cancelled"); });
    scheduler.postDelayed(1s, [&] {
        ran.push_back("a");
        // Due 500 ms after its parent's own time, 1.5 s in all, so it falls inside the 1999 ms
        // step. Counted from the end of that step it would miss it.
        scheduler.postDelayed(500ms, [&] { ran.push_back("a+0.5"); });
    });
    scheduler.cancel(cancelled);
    // Id 0 must match none of the pending tasks: the remaining ones still run below.
    scheduler.cancel(0);
    const auto start = scheduler.now();
    scheduler.advance(1999ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "a+0.5"}));
    // Reaches exactly 2 s, so a task whose deadline equals the clock counts as due.
    scheduler.advance(1ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "a+0.5", "b"}));
    EXPECT_EQ(scheduler.now() - start, 2s);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(ManualSchedulerTests, AWorkersTaskWaitsUntilTheTestLetsItIn) {
    ManualScheduler scheduler;
    bool ran = false;
    std::thread worker([&] { scheduler.post([&] { ran = true; }); });
    // Joining first makes sure the task is already posted, so the hour that passes next really had
    // the chance to run it.
    worker.join();
    scheduler.advance(1h);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(scheduler.waitAndRunPosted());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(scheduler.waitAndRunPosted(1ms));
}

TEST(QtSchedulerTests, TasksRunOnTheEventLoopAndACancelledOneNever) {
    auto& application = testsupport::qtApplication();
    QtScheduler scheduler;
    std::vector<std::string> ran;
    const auto cancelled = scheduler.postDelayed(10ms, [&] { ran.push_back("cancelled"); });
    scheduler.postDelayed(20ms, [&] { ran.push_back("delayed"); });
    std::thread worker([&] { scheduler.post([&] { ran.push_back("posted"); }); });
    worker.join();
    scheduler.cancel(cancelled);
    EXPECT_TRUE(ran.empty());
    QElapsedTimer waited;
    waited.start();
    while (ran.size() < 2 && waited.elapsed() < 5000) application.processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The cancelled task was due at 10 ms, before "delayed" at 20 ms, so it would show up here had
    // it survived.
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "delayed"}));
}

// A delay longer than one Qt timer can wait is waited out leg by leg: the test's clock stands still while the legs
// of 1 ms pass, and the task runs only once the clock reaches its deadline, weeks later.
TEST(QtSchedulerTests, ADelayLongerThanOneTimerWaitIsReArmedUntilItsDeadline) {
    auto& application = testsupport::qtApplication();
    Scheduler::MonotonicTime fakeNow{};
    std::atomic<int> clockReads = 0;
    QtScheduler scheduler(
        [&] {
            ++clockReads;
            return fakeNow;
        },
        1ms);
    const auto start = fakeNow;
    // 40 days are 3,456,000,000 ms, more than the 2,147,483,647 a signed 32-bit millisecond count
    // holds.
    constexpr auto delay = 24h * 40;  // past the 24.8 days of a single Qt timer
    bool ran = false;
    scheduler.postDelayed(delay, [&] { ran = true; });
    // Each leg that ends reads the clock once to decide whether to re-arm.
    const auto legsEnd = [&](int legs) {
        // Counted from the reads so far, so each call waits for fresh legs and ignores those that
        // ended before the clock was moved.
        const int until = clockReads + legs;
        QElapsedTimer waited;
        waited.start();
        while (clockReads < until && !ran && waited.elapsed() < 5000) {
            application.processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return clockReads >= until;
    };
    ASSERT_TRUE(legsEnd(3));
    EXPECT_FALSE(ran);
    // One nanosecond short: a remainder rounded down to 0 ms must not count as reached.
    fakeNow = start + delay - 1ns;
    ASSERT_TRUE(legsEnd(3));
    EXPECT_FALSE(ran) << "ran before its deadline";
    fakeNow = start + delay;
    // The result is not checked, because the task running ends the wait, possibly before three
    // more reads.
    legsEnd(3);
    EXPECT_TRUE(ran);
}

TEST(QtSchedulerTests, TheLongestDelayThereIsNotTakenForOneInThePast) {
    auto& application = testsupport::qtApplication();
    QtScheduler scheduler;
    std::vector<std::string> ran;
    // Adding this delay to the current time would overflow. It is posted first, so a deadline
    // wrapped into the past would put "longest" in the list.
    const auto longest = scheduler.postDelayed(Scheduler::Duration::max(), [&] { ran.push_back("longest"); });
    scheduler.postDelayed(0ms, [&] { ran.push_back("now"); });
    QElapsedTimer waited;
    waited.start();
    while (ran.empty() && waited.elapsed() < 5000) application.processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(ran, std::vector<std::string>{"now"});
    scheduler.cancel(longest);
}

}  // namespace
}  // namespace drevon::app
