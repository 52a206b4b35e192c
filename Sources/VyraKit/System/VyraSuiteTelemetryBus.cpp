/*
 * Shares the live status of applications through one JSON file per publisher in a common folder.
 * The public publish and read methods are thin wrappers that tie an application to its record type
 * and pass both to two private templates, which do the file work. Publishing can end with a
 * notification that carries no data; an observer is expected to read the files it cares about.
 * Reading returns a record only when it decodes and is fresh enough. A separate notification,
 * which uses no file, carries the dock hover target in its object string.
 */
#include "VyraKit/System/VyraSuiteTelemetryBus.hpp"

#include <algorithm>
#include <array>
#include <exception>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"
#include "VyraKit/System/SuiteFiles.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"
#include "VyraKit/System/VirtualMemorySummaryReading.hpp"

namespace vyra {
namespace {

// The applications that have a publish method below, and the only ones whose file clearStatus
// removes. An application given a publish method must be added here too, or clearing its status
// does nothing.
constexpr std::array kPublishers = {VyraSuiteApp::kestrin, VyraSuiteApp::sorvel, VyraSuiteApp::brakka,
                                    VyraSuiteApp::orlenz,  VyraSuiteApp::tavlen, VyraSuiteApp::prellin,
                                    VyraSuiteApp::dunmar};

// Writing, reading and clearing all take the name from here, so they always mean the same file.
std::string statusFileName(VyraSuiteApp app) { return lowercasedName(app) + "-live.json"; }

template <class Record>
std::optional<std::string> encoded(const Record& record) {
    // Turns an encoding failure into an empty result, so that publishing skips the write and
    // leaves the previous file as it was.
    try {
        return host::encodeJson(record, host::JsonStyle::compact);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

VyraSuiteTelemetryBus::VyraSuiteTelemetryBus(std::optional<std::filesystem::path> baseDirectory,
                                             VyraSuiteServices services)
    : baseDirectory_(baseDirectory ? *baseDirectory
                                   : host::paths::applicationSupport() / "Brantovel" / "SuiteTelemetry"),
      services_(services) {}

VyraSuiteTelemetryBus& VyraSuiteTelemetryBus::shared() {
    // Created on the first call and shared by all later ones; C++ makes this initialisation
    // thread-safe.
    static VyraSuiteTelemetryBus bus(std::nullopt);
    return bus;
}

// The namespace qualifier matters: without it the name would resolve to this member, which would
// call itself without end.
bool VyraSuiteTelemetryBus::isPIDAlive(std::int32_t pid) { return vyra::isPIDAlive(pid); }

void VyraSuiteTelemetryBus::announceUpdate() {
    services_.notifications.post(telemetryUpdatedNotification, std::nullopt);
}

// Publishing is best effort: no outcome is reported to the caller. The notification comes last, so
// that a peer reacting at once reads the new file and not the one before it.
template <class Record>
void VyraSuiteTelemetryBus::publish(VyraSuiteApp app, const Record& record, bool notifyPeers) {
    suitefiles::createPrivateFolders(baseDirectory_);
    if (const auto bytes = encoded(record)) suitefiles::writeFile(baseDirectory_ / statusFileName(app), *bytes);
    if (notifyPeers) announceUpdate();
}

// The record type must offer isFresh, which judges its age. A missing file, broken JSON and an
// outdated record are indistinguishable to the caller.
template <class Record>
std::optional<Record> VyraSuiteTelemetryBus::read(VyraSuiteApp app, Time now, double maxAgeSeconds) const {
    const auto content = suitefiles::readFile(baseDirectory_ / statusFileName(app));
    if (!content) return std::nullopt;
    try {
        auto record = host::decodeJson<Record>(*content);
        if (record.isFresh(now, maxAgeSeconds)) return record;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The application chosen here decides the file name and must match the one in the corresponding
// read method; otherwise the reader would open another publisher's file.
void VyraSuiteTelemetryBus::publishKestrinStatus(const KestrinLiveStatus& status, bool notifyPeers) {
    publish(VyraSuiteApp::kestrin, status, notifyPeers);
}
// Passes false for the notification, as the next method does, so observers are not woken by these
// two and see the new values at their next read.
void VyraSuiteTelemetryBus::publishSorvelStatus(const SorvelLiveStatus& status) {
    publish(VyraSuiteApp::sorvel, status, false);
}
void VyraSuiteTelemetryBus::publishBrakkaStatus(const BrakkaLiveStatus& status) {
    publish(VyraSuiteApp::brakka, status, false);
}
void VyraSuiteTelemetryBus::publishOrlenzStatus(const OrlenzLiveStatus& status, bool notifyPeers) {
    publish(VyraSuiteApp::orlenz, status, notifyPeers);
}
void VyraSuiteTelemetryBus::publishTavlenStatus(const TavlenLiveStatus& status, bool notifyPeers) {
    publish(VyraSuiteApp::tavlen, status, notifyPeers);
}
void VyraSuiteTelemetryBus::publishPrellinStatus(const PrellinLiveStatus& status, bool notifyPeers) {
    publish(VyraSuiteApp::prellin, status, notifyPeers);
}
void VyraSuiteTelemetryBus::publishDunmarStatus(const DunmarLiveStatus& status, bool notifyPeers) {
    publish(VyraSuiteApp::dunmar, status, notifyPeers);
}

// As with publishing, the wrapper fixes the pair of application and record type; the caller
// supplies the current time and the age limit.
std::optional<KestrinLiveStatus> VyraSuiteTelemetryBus::readKestrinStatus(Time now, double maxAgeSeconds) const {
    return read<KestrinLiveStatus>(VyraSuiteApp::kestrin, now, maxAgeSeconds);
}
std::optional<SorvelLiveStatus> VyraSuiteTelemetryBus::readSorvelStatus(Time now, double maxAgeSeconds) const {
    return read<SorvelLiveStatus>(VyraSuiteApp::sorvel, now, maxAgeSeconds);
}
std::optional<BrakkaLiveStatus> VyraSuiteTelemetryBus::readBrakkaStatus(Time now, double maxAgeSeconds) const {
    return read<BrakkaLiveStatus>(VyraSuiteApp::brakka, now, maxAgeSeconds);
}
std::optional<OrlenzLiveStatus> VyraSuiteTelemetryBus::readOrlenzStatus(Time now, double maxAgeSeconds) const {
    return read<OrlenzLiveStatus>(VyraSuiteApp::orlenz, now, maxAgeSeconds);
}
std::optional<TavlenLiveStatus> VyraSuiteTelemetryBus::readTavlenStatus(Time now, double maxAgeSeconds) const {
    return read<TavlenLiveStatus>(VyraSuiteApp::tavlen, now, maxAgeSeconds);
}
std::optional<PrellinLiveStatus> VyraSuiteTelemetryBus::readPrellinStatus(Time now, double maxAgeSeconds) const {
    return read<PrellinLiveStatus>(VyraSuiteApp::prellin, now, maxAgeSeconds);
}
std::optional<DunmarLiveStatus> VyraSuiteTelemetryBus::readDunmarStatus(Time now, double maxAgeSeconds) const {
    return read<DunmarLiveStatus>(VyraSuiteApp::dunmar, now, maxAgeSeconds);
}

VyraVirtualMemorySummary VyraSuiteTelemetryBus::readVirtualMemorySummary(Time now) const {
    // The kernel figures and the status are read right away, while the disk detection is passed as
    // a function, so the summary decides whether that folder scan is run. A stale or missing
    // status arrives as an empty optional.
    return summarizeVirtualMemory(readKernelMemoryAndSwap(), readKestrinStatus(now, kKestrinStatusMaxAgeSeconds), [] {
        return detectMountedKestrinSparseDisks(kestrinPoolFolders(), host::paths::removableVolumeFolders());
    });
}

void VyraSuiteTelemetryBus::clearStatus(VyraSuiteApp app) {
    // Applications that publish nothing here are ignored, so no file is looked for on their
    // behalf.
    if (std::find(kPublishers.begin(), kPublishers.end(), app) == kPublishers.end()) return;
    // The overload with an error code keeps a file that is already gone from raising an exception.
    std::error_code ignored;
    std::filesystem::remove(baseDirectory_ / statusFileName(app), ignored);
}

host::NotificationCenter::Observation VyraSuiteTelemetryBus::observeTelemetryUpdates(
    std::shared_ptr<VyraMainThreadDispatcher> mainThread, std::function<void()> handler) {
    // The callback only queues the handler on the main thread, so the handler never runs inside
    // the delivery of the notification. The caller must keep the returned observation for as long
    // as it wants updates.
    return services_.notifications.addObserver(telemetryUpdatedNotification,
                                               [mainThread = std::move(mainThread), handler = std::move(handler)](
                                                   const std::optional<std::string>&) { mainThread->post(handler); });
}

void VyraSuiteTelemetryBus::postPrellinDockHoverTarget(const std::optional<std::string>& target) {
    // The absent target travels as the word "none", which the observer below turns back into an
    // empty optional because it is not one of the two names it knows.
    services_.notifications.post(prellinDockHoverNotification, target.value_or("none"));
}

host::NotificationCenter::Observation VyraSuiteTelemetryBus::observePrellinDockHover(
    std::shared_ptr<VyraMainThreadDispatcher> mainThread,
    std::function<void(const std::optional<std::string>&)> handler) {
    return services_.notifications.addObserver(
        prellinDockHoverNotification,
        [mainThread = std::move(mainThread), handler = std::move(handler)](const std::optional<std::string>& object) {
            std::optional<std::string> target;
            // An empty optional compares unequal to both strings, so no separate check is needed.
            // "studio" is passed on as it is; "none", any other word and a missing object all
            // reach the handler as absent.
            if (object == "mini" || object == "studio") target = object;
            // Handler and target are captured by value because the queued call may run after this
            // callback, and the string it was given, are gone.
            mainThread->post([handler, target] { handler(target); });
        });
}

}  // namespace vyra
