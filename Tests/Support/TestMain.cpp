// Every test program runs with TZ=UTC and private HOME/XDG folders, so no test reads or
// writes the user's real data, settings or runtime files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "Support/PrivateHome.hpp"
#include "Support/TempDir.hpp"

int main(int argc, char** argv) {
    // A death test runs again in a child of this program, which keeps the private home it inherits: one of its own
    // would stay behind, as the child ends the way the test expects it to (exit, a signal) and never returns here.
    const bool deathTestChild = std::any_of(argv + 1, argv + argc, [](const char* argument) {
        return std::string_view(argument).starts_with("--gtest_internal_run_death_test");
    });
    testing::InitGoogleTest(&argc, argv);
    if (deathTestChild) return RUN_ALL_TESTS();
    testsupport::TempDir home("drevon-test-home");
    testsupport::usePrivateHome(home.path());
    return RUN_ALL_TESTS();
}
