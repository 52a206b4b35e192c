#pragma once
// A thinned time series of every drive's health, kept oldest first in "history.json" of the data folder, from
// which the studio draws its trend chart. A refresh adds a point for a drive only when something worth keeping
// changed since the drive's last point, or that point is old enough.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "DrevonCore/Services/DriveDataFolder.hpp"
#include "HostPlatform/Clock.hpp"

namespace drevon {

struct DriveDiagnosticReport;

class HealthHistoryStore {
public:
    using Snapshots = std::vector<HealthHistorySnapshot>;

    // Without a folder the file lies in the data folder; the cap is at least 20. Points are stamped with the
    // clock's wall time. A null logger means the studio's application log.
    HealthHistoryStore(const std::optional<std::filesystem::path>& directoryURL, std::int64_t maxSnapshots,
                       host::Clock& clock = host::SystemClock::shared(),
                       std::shared_ptr<vyra::VyraAppLogger> logger = nullptr);

    const std::filesystem::path& fileURL() const { return file_.url(); }
    std::int64_t maxSnapshots() const { return maxSnapshots_; }

    Snapshots loadSnapshots() const;
    // Adds a point per report unless the drive's last point has the same score and bad-sector count, is younger
    // than `minSpacingSeconds` and within 4 °C; keeps the newest `maxSnapshots`. Returns the whole history.
    StoreResult<Snapshots> record(const std::vector<DriveDiagnosticReport>& reports, double minSpacingSeconds);
    // The points of one disk identifier, in stored order.
    Snapshots snapshots(const std::string& diskID) const;
    // From the earliest to the latest of the given points (one drive's); absent for none.
    static std::optional<HealthTrendDelta> computeTrendDelta(const Snapshots& snapshots);
    // Returns the error when the file stays.
    [[nodiscard]] std::optional<std::string> clearAll();

private:
    mutable std::mutex lock_;
    DriveStoreFile<Snapshots> file_;
    std::int64_t maxSnapshots_;
    host::Clock& clock_;
};

}  // namespace drevon
