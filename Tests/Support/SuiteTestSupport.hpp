#pragma once
// Fakes of the world the suite's buses reach: the desktop's applications, the notifications between processes and
// a clock that moves only when told.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraDistributedNotificationCenter.hpp"
#include "VyraKit/System/VyraSuiteServices.hpp"
#include "VyraKit/System/VyraWorkspace.hpp"

namespace suitetest {

struct FakeWorkspace final : vyra::VyraWorkspace {
    std::vector<vyra::VyraRunningApplication> running;
    std::vector<std::int32_t> activated;
    std::vector<std::pair<std::filesystem::path, bool>> opened;  // launcher, activates
    bool openSucceeds = true;

    std::vector<vyra::VyraRunningApplication> runningApplications() override { return running; }
    void activate(const vyra::VyraRunningApplication& application) override { activated.push_back(application.pid); }
    bool openApplication(const std::filesystem::path& launcher, bool activates) override {
        opened.emplace_back(launcher, activates);
        return openSucceeds;
    }
};

struct FakeSuite {
    FakeWorkspace workspace;
    vyra::VyraInProcessNotificationCenter notifications;
    host::ManualClock clock;

    vyra::VyraSuiteServices services() { return {workspace, notifications, clock}; }
    std::chrono::system_clock::time_point now() const { return clock.wallNow(); }
};

// A process identifier that named a process of this test a moment ago and names none now.
inline std::int32_t exitedPID() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Installs "<home>/Applications/<Name>.app" with a launcher of the given mode.
inline std::filesystem::path installBundle(const std::filesystem::path& home, const std::string& name,
                                           const std::string& launcherName, std::filesystem::perms mode) {
    const auto bundle = home / "Applications" / (name + ".app");
    std::filesystem::create_directories(bundle / "Contents" / "MacOS");
    const auto launcher = bundle / "Contents" / "MacOS" / launcherName;
    testsupport::writeFile(launcher, "#!/bin/sh\n");
    std::filesystem::permissions(launcher, mode);
    return bundle;
}

}  // namespace suitetest
