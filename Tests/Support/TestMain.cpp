// Every test program runs with TZ=UTC and private HOME/XDG folders, so no test reads or
// writes the user's real data, settings or runtime files.
#include <gtest/gtest.h>

#include "Support/PrivateHome.hpp"
#include "Support/TempDir.hpp"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::TempDir home("drevon-test-home");
    testsupport::usePrivateHome(home.path());
    return RUN_ALL_TESTS();
}
