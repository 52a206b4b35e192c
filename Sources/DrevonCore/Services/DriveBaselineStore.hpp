#pragma once
// Each drive's baseline, kept in "baselines.json" of the data folder under its stable drive key, so that the
// degradation since then survives restarts, renumbered disks and the switch between the studio and `drevon`.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Services/DriveDataFolder.hpp"

namespace drevon {

struct DriveDiagnosticReport;

class DriveBaselineStore {
public:
    // By stable drive key.
    using Baselines = std::map<std::string, DriveBaselineSnapshot>;
    // By report id.
    using Deltas = std::map<std::string, DriveBaselineDelta>;

    // Without a folder the file lies in the data folder. A null logger means the studio's application log.
    explicit DriveBaselineStore(const std::optional<std::filesystem::path>& directoryURL = std::nullopt,
                                std::shared_ptr<vyra::VyraAppLogger> logger = nullptr);

    const std::filesystem::path& fileURL() const { return file_.url(); }

    Baselines loadAll() const;
    // Seeds a baseline for every drive that has none yet and compares every report with its drive's baseline.
    // The file is written only when a drive was seeded.
    StoreResult<Deltas> evaluateAndSeed(const std::vector<DriveDiagnosticReport>& reports,
                                        std::chrono::system_clock::time_point now);
    // Takes the drive's current state as its new baseline, acknowledging the degradation so far.
    StoreResult<DriveBaselineDelta> resetBaseline(const DriveDiagnosticReport& report,
                                                  std::chrono::system_clock::time_point now);
    // Returns the error when the file stays.
    [[nodiscard]] std::optional<std::string> clearAll();

private:
    mutable std::mutex lock_;
    DriveStoreFile<Baselines> file_;
};

}  // namespace drevon
