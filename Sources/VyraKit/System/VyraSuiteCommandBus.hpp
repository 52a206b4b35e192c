#pragma once
// Commands between the suite's applications. A command is an envelope written as the target's drop file
// ("<target>-cmd.json" in the commands folder); a running target is told by a notification named after it, a target
// that is not running is started and finds the file when it begins listening. Each target has at most one pending
// command: a newer one replaces an older one not yet taken.
//
// Create the bus with std::make_shared: listeners hold it weakly and do nothing once it is gone.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "HostPlatform/DelayedTaskQueue.hpp"
#include "HostPlatform/NotificationCenter.hpp"
#include "VyraKit/System/VyraMainThreadDispatcher.hpp"
#include "VyraKit/System/VyraSuiteCommandEnvelope.hpp"
#include "VyraKit/System/VyraSuiteServices.hpp"

namespace vyra {

class VyraSuiteCommandBus : public std::enable_shared_from_this<VyraSuiteCommandBus> {
public:
    using Handler = std::function<void(const VyraSuiteCommandEnvelope&)>;

    // How long a listener trusts a drop file, in either direction of time.
    static constexpr double kListeningWindowSeconds = 25;
    // A listener looks once for a command written before it started (the one whose sending started it).
    static constexpr std::chrono::milliseconds kStartupCheckDelay{350};

    // Commands live in "<baseDirectory>/Commands", or without a folder in
    // "<application support>/Brantovel/SuiteTelemetry/Commands". Nothing is created yet.
    explicit VyraSuiteCommandBus(std::optional<std::filesystem::path> baseDirectory,
                                 VyraSuiteServices services = VyraSuiteServices::system());

    // The bus of this process with the default folder and the system's services.
    static const std::shared_ptr<VyraSuiteCommandBus>& shared();

    const std::filesystem::path& commandsDirectory() const { return commandsDirectory_; }
    // "com.brantovel.suite.command." followed by the application's name in lower case.
    static std::string notificationName(VyraSuiteApp app);

    // Stores the command for `to` and tells it (a running target) or starts it (an installed one). False, and nothing
    // written, when `targetPID` is not a process of this user other than the first, or when `to` neither runs nor may
    // be started; false also when the file cannot be written or the target cannot be started. Sends with
    // `bringToFront` to a running target come from the main thread.
    bool send(VyraSuiteCommandKind kind, VyraSuiteApp from, VyraSuiteApp to, std::optional<std::int32_t> targetPID,
              std::optional<std::string> targetName, std::optional<std::string> payload, bool launchIfNeeded,
              bool bringToFront);

    // Stores a ready envelope as the pending command of its target, unchanged, telling no one.
    bool enqueue(const VyraSuiteCommandEnvelope& envelope);

    // The pending command of `app` when it is addressed to `app` and at most `maxAgeSeconds` from `now`; peek leaves
    // the file, consume takes it away whether or not it is accepted.
    std::optional<VyraSuiteCommandEnvelope> peekPendingCommand(VyraSuiteApp app,
                                                               std::chrono::system_clock::time_point now,
                                                               double maxAgeSeconds) const;
    std::optional<VyraSuiteCommandEnvelope> consumePendingCommand(VyraSuiteApp app,
                                                                  std::chrono::system_clock::time_point now,
                                                                  double maxAgeSeconds);

    // Hands the commands for `app` to `handler` on `mainThread`: on each notification of `app`, and once shortly
    // after starting. Listening lasts as long as the returned observation.
    [[nodiscard]] host::NotificationCenter::Observation startListening(
        VyraSuiteApp app, std::shared_ptr<VyraMainThreadDispatcher> mainThread, Handler handler);

private:
    std::filesystem::path dropFile(VyraSuiteApp app) const;
    bool store(const VyraSuiteCommandEnvelope& envelope);
    std::optional<VyraSuiteCommandEnvelope> accepted(const std::optional<std::string>& content, VyraSuiteApp app,
                                                     std::chrono::system_clock::time_point now,
                                                     double maxAgeSeconds) const;

    std::filesystem::path commandsDirectory_;
    VyraSuiteServices services_;
    host::DelayedTaskQueue delays_;
};

}  // namespace vyra
