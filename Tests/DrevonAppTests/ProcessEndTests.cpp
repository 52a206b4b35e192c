// How the studio process ends: termination signals become main-thread events, and the wait for background work
// at the end has a bound.
#include <csignal>
#include <future>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "DrevonApp/App/TerminationSignals.hpp"
#include "DrevonApp/App/WorkerThreads.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace drevon::app {
namespace {

using namespace std::chrono_literals;

// The action for SIGTERM is read before the handler object exists and again after its scope
// closes, so the last check tells whether its end put the old one back.
TEST(TerminationSignalsTests, SignalsArriveOnTheEventLoopAndTheOldHandlingComesBack) {
    testsupport::qtApplication();
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    std::vector<int> received;
    {
        TerminationSignals handled([&](int number) { received.push_back(number); });
        ::raise(SIGTERM);
        ::raise(SIGINT);
        // raise() returns only after the signal was handled on this thread, so a callback run
        // inside the handler would already have left its number here.
        EXPECT_TRUE(received.empty()) << "handled inside the signal handler";
        QElapsedTimer timer;
        timer.start();
        while (received.size() < 2 && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(received, (std::vector{SIGTERM, SIGINT}));
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(WorkerThreadsTests, WaitingForIdleWorkersHasABound) {
    WorkerThreads workers;
    EXPECT_TRUE(workers.waitUntilIdle(0ms));
    std::promise<void> release;
    auto released = release.get_future().share();
    workers.start([released] { released.wait(); });
    workers.start([] {});
    // The first task still waits on the future, so the 50 ms run out and the wait gives up with
    // false. Setting the promise lets the task end, and the same wait then succeeds.
    EXPECT_FALSE(workers.waitUntilIdle(50ms));
    release.set_value();
    EXPECT_TRUE(workers.waitUntilIdle(10s));
}

}  // namespace
}  // namespace drevon::app
