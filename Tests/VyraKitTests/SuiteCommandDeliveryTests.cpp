/*
 * Runs a helper program under its own D-Bus session with a temporary directory as its argument,
 * and passes when the helper reports the single delivery and exits with 0.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/StartedProgram.hpp"
#include "Support/TempDir.hpp"

namespace {

using namespace std::chrono_literals;

TEST(SuiteCommandDelivery, ACommandCrossesARealSessionBusOnceToTheReceiversMainThread) {
    testsupport::TempDir dir;
    const auto peer = std::filesystem::path(buildpaths::testProgramsDir) / "suite-command-peer";
    testsupport::StartedProgram run("/usr/bin/dbus-run-session", {"--", peer.string(), dir.path().string()});
    EXPECT_EQ(run.readLine(30s), "delivered once on the main thread");
    EXPECT_EQ(run.wait(), 0);
}

}  // namespace
