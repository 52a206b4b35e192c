#pragma once
// The suite's applications see each other's live state through files in one shared folder: each sibling writes its
// latest status as "<name>-live.json", any other reads it and trusts it only while it is recent and its writer
// still runs. A notification tells peers something new was written. The same folder holds the live-activity tiles
// ("LiveTiles/<name>.json"), and the bus carries the focus timer's dock-hover hint to the task list.
//
// No operation reports a failure: a status that cannot be written is not written, one that cannot be read is absent.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/NotificationCenter.hpp"
#include "VyraKit/System/BrakkaLiveStatus.hpp"
#include "VyraKit/System/DunmarLiveStatus.hpp"
#include "VyraKit/System/KestrinLiveStatus.hpp"
#include "VyraKit/System/VyraVirtualMemorySummary.hpp"
#include "VyraKit/System/OrlenzLiveStatus.hpp"
#include "VyraKit/System/PrellinLiveStatus.hpp"
#include "VyraKit/System/SorvelLiveStatus.hpp"
#include "VyraKit/System/TavlenLiveStatus.hpp"
#include "VyraKit/System/VyraLiveActivityTile.hpp"
#include "VyraKit/System/VyraMainThreadDispatcher.hpp"
#include "VyraKit/System/VyraScreenRect.hpp"
#include "VyraKit/System/VyraSuiteServices.hpp"

namespace vyra {

class VyraSuiteTelemetryBus {
public:
    using Time = std::chrono::system_clock::time_point;

    static constexpr const char* telemetryUpdatedNotification = "com.brantovel.suite.telemetryUpdated";
    static constexpr const char* prellinDockHoverNotification = "com.brantovel.suite.prellinDockHover";

    // The folder as given, or "<application support>/Brantovel/SuiteTelemetry". Nothing is created yet; publishing
    // creates missing folders readable by this user alone.
    explicit VyraSuiteTelemetryBus(std::optional<std::filesystem::path> baseDirectory,
                                   VyraSuiteServices services = VyraSuiteServices::system());

    // The bus of this process with the default folder and the system's services.
    static VyraSuiteTelemetryBus& shared();

    const std::filesystem::path& baseDirectory() const { return baseDirectory_; }

    // Publishing replaces the sibling's file whole; with `notifyPeers` the update is announced even when nothing
    // could be written, so peers read the previous record.
    void publishKestrinStatus(const KestrinLiveStatus& status, bool notifyPeers);
    void publishSorvelStatus(const SorvelLiveStatus& status);
    void publishBrakkaStatus(const BrakkaLiveStatus& status);
    void publishOrlenzStatus(const OrlenzLiveStatus& status, bool notifyPeers);
    void publishTavlenStatus(const TavlenLiveStatus& status, bool notifyPeers);
    void publishPrellinStatus(const PrellinLiveStatus& status, bool notifyPeers);
    void publishDunmarStatus(const DunmarLiveStatus& status, bool notifyPeers);

    // The sibling's record when it can be read and passes the liveness rule; a rejected file stays on disk.
    std::optional<KestrinLiveStatus> readKestrinStatus(Time now, double maxAgeSeconds) const;
    std::optional<SorvelLiveStatus> readSorvelStatus(Time now, double maxAgeSeconds) const;
    std::optional<BrakkaLiveStatus> readBrakkaStatus(Time now, double maxAgeSeconds) const;
    std::optional<OrlenzLiveStatus> readOrlenzStatus(Time now, double maxAgeSeconds) const;
    std::optional<TavlenLiveStatus> readTavlenStatus(Time now, double maxAgeSeconds) const;
    std::optional<PrellinLiveStatus> readPrellinStatus(Time now, double maxAgeSeconds) const;
    std::optional<DunmarLiveStatus> readDunmarStatus(Time now, double maxAgeSeconds) const;

    // One snapshot of memory: this machine's kernel figures merged with the memory sibling's status when it is at
    // most 18 seconds from `now` and its sender runs, else completed with its mounted sparse disks.
    VyraVirtualMemorySummary readVirtualMemorySummary(Time now) const;

    // Removes the status file of one of the seven publishing siblings; any other application has none.
    void clearStatus(VyraSuiteApp app);

    static bool isPIDAlive(std::int32_t pid);

    // Handlers run on `mainThread`, one task per notification. Listening lasts as long as the observation.
    [[nodiscard]] host::NotificationCenter::Observation observeTelemetryUpdates(
        std::shared_ptr<VyraMainThreadDispatcher> mainThread, std::function<void()> handler);
    // Posts the target the dragged panel hovers over ("none" when nothing).
    void postPrellinDockHoverTarget(const std::optional<std::string>& target);
    // The handler gets "mini" or "studio", exactly so written, and nothing for anything else.
    [[nodiscard]] host::NotificationCenter::Observation observePrellinDockHover(
        std::shared_ptr<VyraMainThreadDispatcher> mainThread,
        std::function<void(const std::optional<std::string>&)> handler);

    // Over which of the task list's two windows a dragged frame would be dropped: "mini", "studio" or nothing. A
    // window qualifies when both frames are larger than 1×1 and the window holds the dragged frame's centre or
    // covers at least 22 % of its area; the mini panel is tried first.
    static std::optional<std::string> detectDockDropTarget(const VyraRectangle& draggedFrame,
                                                           const std::optional<VyraRectangle>& miniFrame,
                                                           const std::optional<VyraRectangle>& studioFrame);

    // Tiles: "LiveTiles/<name>.json". A tile that cannot be encoded is neither written nor announced.
    void publishLiveTile(const VyraLiveActivityTile& tile, bool notifyPeers);
    void clearLiveTile(VyraSuiteApp app);
    // The fresh tiles of every "*.json" file that is not hidden, by priority (highest first), then newest first.
    std::vector<VyraLiveActivityTile> readLiveTiles(Time now, double maxAgeSeconds) const;

private:
    std::filesystem::path liveTilesDirectory() const { return baseDirectory_ / "LiveTiles"; }
    template <class Record>
    void publish(VyraSuiteApp app, const Record& record, bool notifyPeers);
    template <class Record>
    std::optional<Record> read(VyraSuiteApp app, Time now, double maxAgeSeconds) const;
    void announceUpdate();

    std::filesystem::path baseDirectory_;
    VyraSuiteServices services_;
};

}  // namespace vyra
