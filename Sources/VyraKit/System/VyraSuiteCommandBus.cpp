/*
 * Passes commands between applications through one JSON file per target, with a notification as
 * the wake-up call. Sending checks the process and the target, writes the file, and only then
 * notifies the running target or starts the installed one. On the other side a listener takes the
 * file away, decodes it and hands it on if it is addressed to that application and recent enough.
 * The file alone carries the command, so a missed notification loses nothing as long as the file
 * is read within the age limit.
 */
#include "VyraKit/System/VyraSuiteCommandBus.hpp"

#include <exception>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"
#include "VyraKit/System/SuiteFiles.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"

namespace vyra {

// Only works out the folder path. The services are held as references, so the workspace,
// notification center and clock must outlive the bus.
VyraSuiteCommandBus::VyraSuiteCommandBus(std::optional<std::filesystem::path> baseDirectory,
                                         VyraSuiteServices services)
    : commandsDirectory_(
          (baseDirectory ? *baseDirectory : host::paths::applicationSupport() / "Brantovel" / "SuiteTelemetry") /
          "Commands"),
      services_(services),
      delays_(services.clock) {}

const std::shared_ptr<VyraSuiteCommandBus>& VyraSuiteCommandBus::shared() {
    // Made with make_shared because startListening needs weak_from_this; a bus not owned by a
    // shared pointer would yield an empty weak pointer and its listeners would do nothing.
    static const auto bus = std::make_shared<VyraSuiteCommandBus>(std::nullopt);
    return bus;
}

std::string VyraSuiteCommandBus::notificationName(VyraSuiteApp app) {
    return "com.brantovel.suite.command." + lowercasedName(app);
}

std::filesystem::path VyraSuiteCommandBus::dropFile(VyraSuiteApp app) const {
    return commandsDirectory_ / (lowercasedName(app) + "-cmd.json");
}

bool VyraSuiteCommandBus::store(const VyraSuiteCommandEnvelope& envelope) {
    if (!suitefiles::createPrivateFolders(commandsDirectory_)) return false;
    std::string bytes;
    try {
        // Encoded completely before the file is touched, so a failure here leaves an older pending
        // command in place.
        bytes = host::encodeJson(envelope, host::JsonStyle::compact);
    } catch (const std::exception&) {
        return false;
    }
    return suitefiles::writeFile(dropFile(envelope.targetApp), bytes);
}

bool VyraSuiteCommandBus::send(VyraSuiteCommandKind kind, VyraSuiteApp from, VyraSuiteApp to,
                               std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
                               std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront) {
    // A command about a process may end up stopping it: only processes of this user, never the first one.
    if (targetPID && (*targetPID < 2 || !isProcessOfThisUser(*targetPID))) return false;
    auto& workspace = services_.workspace;
    // Asked once and kept, so that the check below and the later choice between notifying and
    // starting rest on the same answer.
    const bool wasRunning = isRunning(to, workspace);
    if (!wasRunning && !(launchIfNeeded && isInstalled(to))) return false;

    const VyraSuiteCommandEnvelope envelope{.id = host::Uuid::random(),
                                            .timestamp = services_.clock.wallNow(),
                                            .sourceApp = from,
                                            .targetApp = to,
                                            .kind = kind,
                                            .targetPID = targetPID,
                                            .targetName = std::move(targetName),
                                            .payload = std::move(payload)};
    // The file has to be in place before anyone is told: a target reacting to the notification at
    // once would otherwise find nothing, or the previous command.
    if (!store(envelope)) return false;

    if (wasRunning) {
        services_.notifications.post(notificationName(to), std::nullopt);
        // The result is not used, since the command has already been stored and announced.
        if (bringToFront) launch(to, workspace);
        return true;
    }
    // The started application finds the file itself when it begins listening.
    const auto bundle = installedURL(to);
    // Looked up again because the bundle may have gone since the first check. The stored command
    // then stays on disk although the send reports false.
    if (!bundle) return false;
    return workspace.openApplication(launcherPath(*bundle, to), bringToFront);
}

bool VyraSuiteCommandBus::enqueue(const VyraSuiteCommandEnvelope& envelope) { return store(envelope); }

// The common filter behind peek and consume. Absent content, undecodable JSON, another target and
// a timestamp outside the limit all give the same empty result. With a limit of 25 seconds, a
// command 20 seconds old passes and one 30 seconds old does not.
std::optional<VyraSuiteCommandEnvelope> VyraSuiteCommandBus::accepted(const std::optional<std::string>& content,
                                                                      VyraSuiteApp app,
                                                                      std::chrono::system_clock::time_point now,
                                                                      double maxAgeSeconds) const {
    if (!content) return std::nullopt;
    VyraSuiteCommandEnvelope envelope;
    try {
        envelope = host::decodeJson<VyraSuiteCommandEnvelope>(*content);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (envelope.targetApp != app || !isWithinMaxAge(envelope.timestamp, now, maxAgeSeconds)) return std::nullopt;
    return envelope;
}

std::optional<VyraSuiteCommandEnvelope> VyraSuiteCommandBus::peekPendingCommand(
    VyraSuiteApp app, std::chrono::system_clock::time_point now, double maxAgeSeconds) const {
    return accepted(suitefiles::readFile(dropFile(app)), app, now, maxAgeSeconds);
}

std::optional<VyraSuiteCommandEnvelope> VyraSuiteCommandBus::consumePendingCommand(
    VyraSuiteApp app, std::chrono::system_clock::time_point now, double maxAgeSeconds) {
    // Claiming comes before checking, so a stale, misaddressed or unreadable command is gone
    // afterwards and is not examined again.
    return accepted(suitefiles::claimFile(dropFile(app)), app, now, maxAgeSeconds);
}

host::NotificationCenter::Observation VyraSuiteCommandBus::startListening(
    VyraSuiteApp app, std::shared_ptr<VyraMainThreadDispatcher> mainThread, Handler handler) {
    // Runs on the main thread for both triggers below. If the notification and the startup check
    // concern the same command, the first to run claims the file and the second finds none. The
    // locked pointer keeps the bus alive while the handler runs.
    auto deliver = [bus = weak_from_this(), app, handler = std::move(handler)] {
        const auto self = bus.lock();
        if (!self) return;
        const auto now = self->services_.clock.wallNow();
        if (auto envelope = self->consumePendingCommand(app, now, kListeningWindowSeconds)) handler(*envelope);
    };
    // Registered before the startup check is scheduled, so a command announced in the meantime is
    // still noticed.
    auto observation = services_.notifications.addObserver(
        notificationName(app), [mainThread, deliver](const std::optional<std::string>&) { mainThread->post(deliver); });
    delays_.schedule(kStartupCheckDelay, [mainThread, deliver] { mainThread->post(deliver); });
    return observation;
}

}  // namespace vyra
