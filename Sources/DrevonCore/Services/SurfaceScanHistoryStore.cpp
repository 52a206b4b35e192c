/*
 * Saves scan summaries as compact records in a JSON file and compares two scans of one drive.
 * Loading, appending and clearing each hold one mutex for their whole file access, while the
 * comparison is a pure calculation on a list the caller has already loaded. That list is ordered
 * by insertion, so the comparison sorts by scan date itself.
 */
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"

#include <algorithm>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace drevon {

namespace {

using Records = SurfaceScanHistoryStore::Records;

Records decodeRecords(const std::string& text) { return host::decodeJson<Records>(text); }

std::optional<std::string> encodeRecords(const Records& records) {
    return host::encodeJson(records, host::JsonStyle::pretty);
}

// Both slow classes count as one figure, and the sum stops at the integer limit instead of
// overflowing.
std::int64_t slowBlocks(const SurfaceScanRecord& record) {
    return host::saturatingAdd(record.criticalDelayCount, record.verySlowCount);
}

}  // namespace

// The floor keeps the cap positive, so its casts to an unsigned size in append hold.
SurfaceScanHistoryStore::SurfaceScanHistoryStore(const std::optional<std::filesystem::path>& directoryURL,
                                                 std::int64_t maxRecords, std::shared_ptr<vyra::VyraAppLogger> logger)
    : file_(directoryURL, "surface_scans.json", decodeRecords, encodeRecords, std::move(logger)),
      maxRecords_(std::max<std::int64_t>(maxRecords, 10)) {}

Records SurfaceScanHistoryStore::loadRecords() const {
    const std::lock_guard guard(lock_);
    return file_.load();
}

StoreResult<Records> SurfaceScanHistoryStore::append(const SurfaceScanSummary& summary, const std::string& driveKey,
                                                     const std::string& diskID) {
    const std::lock_guard guard(lock_);
    // A scan that completed no cell leaves the file as it is and returns the present list.
    if (summary.completedCells < 1) return {file_.load(), std::nullopt};
    // One id for both passes of the update, so the record written is the record returned.
    const auto record = SurfaceScanRecord::from(summary, driveKey, diskID);
    return file_.update([&](Records& records) {
        records.insert(records.begin(), record);
        // New records enter at the front, so shrinking drops the oldest insertions from the back.
        if (records.size() > static_cast<std::size_t>(maxRecords_)) {
            records.resize(static_cast<std::size_t>(maxRecords_));
        }
        return StoreChange<Records>{records, true};
    });
}

std::optional<SurfaceScanDiff> SurfaceScanHistoryStore::computeLatestDiff(const std::string& driveKey,
                                                                          const std::string& diskID,
                                                                          const Records& records) {
    Records drive;
    // Either match is enough, so a drive whose disk identifier has changed is still found by its
    // key.
    std::copy_if(records.begin(), records.end(), std::back_inserter(drive),
                 [&](const SurfaceScanRecord& r) { return r.driveKey == driveKey || r.diskID == diskID; });
    if (drive.size() < 2) return std::nullopt;
    // Newest scan first. For equal dates the given order stands, which in a stored list puts the
    // later insertion first.
    std::stable_sort(drive.begin(), drive.end(),
                     [](const SurfaceScanRecord& a, const SurfaceScanRecord& b) { return a.scannedAt > b.scannedAt; });
    const auto& latest = drive[0];
    const auto& previous = drive[1];
    // Deltas are latest minus previous, so growth is positive: 12 slow blocks after 7 give 5.
    return SurfaceScanDiff{
        .previousScanDate = previous.scannedAt,
        .badBlockDelta = host::saturatingSubtract(latest.badBlockCount, previous.badBlockCount),
        .slowBlockDelta = host::saturatingSubtract(slowBlocks(latest), slowBlocks(previous)),
        .previousP99Ms = previous.p99LatencyMs,
        .currentP99Ms = latest.p99LatencyMs,
        .previousThroughputMBps = previous.avgThroughputMBps,
        .currentThroughputMBps = latest.avgThroughputMBps,
    };
}

std::optional<std::string> SurfaceScanHistoryStore::clearAll() {
    const std::lock_guard guard(lock_);
    return file_.remove();
}

}  // namespace drevon
