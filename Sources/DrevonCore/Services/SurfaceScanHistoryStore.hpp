#pragma once
// A compact record of every finished surface scan, newest insertion first, in "surface_scans.json" of the data
// folder, so the studio can list saved scans and compare a drive's latest scan with the one before.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Services/DriveDataFolder.hpp"

namespace drevon {

struct SurfaceScanSummary;

class SurfaceScanHistoryStore {
public:
    using Records = std::vector<SurfaceScanRecord>;

    // Without a folder the file lies in the data folder; the cap is at least 10. A null logger means the studio's
    // application log.
    SurfaceScanHistoryStore(const std::optional<std::filesystem::path>& directoryURL, std::int64_t maxRecords,
                            std::shared_ptr<vyra::VyraAppLogger> logger = nullptr);

    const std::filesystem::path& fileURL() const { return file_.url(); }
    std::int64_t maxRecords() const { return maxRecords_; }

    Records loadRecords() const;
    // Stores a new record of a scan that completed at least one cell, in front, and keeps the newest
    // `maxRecords` insertions. Returns the whole list.
    StoreResult<Records> append(const SurfaceScanSummary& summary, const std::string& driveKey,
                                const std::string& diskID);
    // The latest of a drive's scans (by scan date, matched by drive key or disk identifier) against the one
    // before it; absent with fewer than two.
    static std::optional<SurfaceScanDiff> computeLatestDiff(const std::string& driveKey, const std::string& diskID,
                                                            const Records& records);
    // Returns the error when the file stays.
    [[nodiscard]] std::optional<std::string> clearAll();

private:
    mutable std::mutex lock_;
    DriveStoreFile<Records> file_;
    std::int64_t maxRecords_;
};

}  // namespace drevon
