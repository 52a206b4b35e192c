// Each case runs in a child process of its own (a death test), since interruption ends the process.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "DrevonCLI/CommandInterruption.hpp"

namespace {

namespace interruption = drevon::cli::CommandInterruption;

// Polls with no time limit: if the signal is never noted, the child hangs here instead of failing.
void waitUntilInterrupted() {
    while (!interruption::isInterrupted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Keeps the child alive until the signal ends it. Returning would let the death test's statement
// finish, which counts as a failure to die.
[[noreturn]] void waitForever() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

class CommandInterruption : public ::testing::Test {
protected:
    // In this style the child starts the test binary afresh instead of carrying on from a bare
    // fork, so it must be set before the first EXPECT_EXIT.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CommandInterruption, OutsideACancellableRunTheProcessEndsAtOnce) {
    // The status is 128 plus the signal number: SIGTERM is 15, so 143. ExitedWithCode needs a
    // normal exit, so a child killed by the raw signal would not match.
    EXPECT_EXIT(
        {
            interruption::install();
            ::kill(::getpid(), SIGTERM);
            waitForever();
        },
        ::testing::ExitedWithCode(143), "");
    EXPECT_EXIT(
        {
            interruption::install();
            ::kill(::getpid(), SIGINT);
            waitForever();
        },
        ::testing::ExitedWithCode(130), "");
}

TEST_F(CommandInterruption, CancellableRunWindsDownBeforeTheProcessEnds) {
    // The closing $ rejects any output after the cleanup line, so code following the cancelled run
    // must not get to print.
    EXPECT_EXIT(
        {
            interruption::install();
            interruption::whileCancellable([] {
                ::kill(::getpid(), SIGINT);
                waitUntilInterrupted();
                if (interruption::cancellation().isCancelled()) std::fputs("tool runs stopped\n", stderr);
                std::fputs("temporary files removed\n", stderr);
            });
            std::fputs("the command went on\n", stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(130), "tool runs stopped\ntemporary files removed\n$");
}

TEST_F(CommandInterruption, RunThatThrowsOnCancelStillEndsWithTheSignalStatus) {
    EXPECT_EXIT(
        {
            interruption::install();
            try {
                interruption::whileCancellable([] {
                    ::kill(::getpid(), SIGTERM);
                    // Makes sure the throw comes after the interruption is noted, not as an
                    // ordinary error.
                    waitUntilInterrupted();
                    throw std::runtime_error("cancelled");
                });
            } catch (...) {
                // Status 1 shows that the exception got out of whileCancellable.
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(143), "");
}

TEST_F(CommandInterruption, SecondSignalEndsARunThatDoesNotStop) {
    EXPECT_EXIT(
        {
            interruption::install();
            interruption::whileCancellable([] {
                ::kill(::getpid(), SIGINT);
                // Orders the two signals. The expected 143 is SIGTERM's status, not the 130 of the
                // first signal.
                waitUntilInterrupted();
                ::kill(::getpid(), SIGTERM);
                waitForever();
            });
        },
        ::testing::ExitedWithCode(143), "");
}

TEST_F(CommandInterruption, RunWithoutInterruptionReturnsItsResult) {
    // 7 differs from both a plain success and the signal statuses, so it can only be the lambda's
    // result.
    EXPECT_EXIT(
        {
            interruption::install();
            const int result = interruption::whileCancellable([] { return 7; });
            std::_Exit(result);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
