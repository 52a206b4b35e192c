#pragma once
// The state of one folder rescue scan while it runs: the items found and their keys, the bytes
// inspected, the 64-cell progress grid and the throttled progress reports.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "PelorinCore/Engine/ProgressThrottle.hpp"
#include "PelorinCore/Models/CarveScanProgress.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin {

class FolderScanSession {
public:
    FolderScanSession(std::int64_t maxItems, const std::set<RescueFileCategory>& enabledCategories,
                      const host::Clock& clock, const std::function<void(const RecoverableFileItem&)>& onItemFound,
                      const std::function<void(const CarveScanProgress&)>& onProgress);

    std::int64_t itemCount() const { return static_cast<std::int64_t>(items_.size()); }
    std::int64_t roomLeft() const;  // items still allowed, at least 0
    bool isFull() const { return roomLeft() == 0; }
    std::uint64_t bytesInspected() const { return bytes_; }
    void countInspectedBytes(std::int64_t size);

    // Adds the item unless the scan is full, its category is not wanted or an item with the same
    // source kind, source path and display name was added before.
    bool record(RecoverableFileItem item);

    // The first report, sent whatever the throttle says: a fixed small total with 5 cells done.
    void reportStart(const std::string& phase);
    // Sent at most every 0.08 seconds unless forced; the total is estimated from the fraction done.
    void reportProgress(const std::string& phase, double completedFraction, bool force);
    // The last report: every cell done and the bytes inspected as the whole.
    void reportEnd(const std::string& phase);

    double elapsedSeconds() const;  // at least 0.001
    // Damaged (partial) items first, then the newest; ties keep the order they were found in.
    std::vector<RecoverableFileItem> takeSortedItems();

private:
    void markScanned(std::size_t cells);
    void send(std::string phase, std::uint64_t bytesScanned, std::uint64_t totalBytes);

    std::int64_t maxItems_;
    const std::set<RescueFileCategory>& enabledCategories_;
    const host::Clock& clock_;
    const std::function<void(const RecoverableFileItem&)>& onItemFound_;
    const std::function<void(const CarveScanProgress&)>& onProgress_;
    host::Clock::MonotonicTime start_;
    ProgressThrottle throttle_;
    std::vector<RecoverableFileItem> items_;
    std::set<std::string> keys_;
    std::uint64_t bytes_ = 0;
    std::vector<SectorCellState> cells_;
};

}  // namespace pelorin
