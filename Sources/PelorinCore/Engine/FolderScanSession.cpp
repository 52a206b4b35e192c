/*
 * Collects the finds of one scan and turns its advance into progress reports. An item is kept only
 * after passing the limit, the category filter and a set of keys, and is then announced to the
 * caller at once. Progress is drawn on a grid of cells that only move forward, with finds marked
 * over scanned cells. Reports are expected in the order start, progress, end, and the sorted items
 * are taken last because that empties the session.
 */
#include "PelorinCore/Engine/FolderScanSession.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "HostPlatform/SaturatingMath.hpp"

namespace pelorin {
namespace {

constexpr std::size_t kCells = 64;
// 0.08 of 64 cells is 5.12, which rounds to the 5 cells shown at the start.
constexpr double kStartFraction = 0.08;
constexpr std::uint64_t kStartTotal = 12;
// Lower bound for the divisor of the estimate, so the guessed total is at most 20 times the bytes
// seen.
constexpr double kSmallestFraction = 0.05;

std::string keyOf(const RecoverableFileItem& item) {
    return std::string(rawValue(item.sourceKind)) + "|" + item.sourcePath + "|" + item.displayName;
}

// Turns a fraction into 1 to 64 cells: 0.65 gives 41.6 and so 42, while 0 still gives 1.
std::size_t cellsFor(double fraction) {
    const double cells = std::round(fraction * static_cast<double>(kCells));
    // Written as a negation so that NaN, for which each comparison is false, also ends here and
    // does not reach the cast.
    if (!(cells >= 1)) return 1;
    return cells >= static_cast<double>(kCells) ? kCells : static_cast<std::size_t>(cells);
}

}  // namespace

// Only references to the categories, clock and callbacks are stored; the caller must keep them
// alive as long as the session.
FolderScanSession::FolderScanSession(std::int64_t maxItems, const std::set<RescueFileCategory>& enabledCategories,
                                     const host::Clock& clock,
                                     const std::function<void(const RecoverableFileItem&)>& onItemFound,
                                     const std::function<void(const CarveScanProgress&)>& onProgress)
    : maxItems_(maxItems),
      enabledCategories_(enabledCategories),
      clock_(clock),
      onItemFound_(onItemFound),
      onProgress_(onProgress),
      start_(clock.now()),
      throttle_(clock),
      cells_(kCells, SectorCellState::pending) {}

// A limit of zero or less gives no room, so such a session is full from the start.
std::int64_t FolderScanSession::roomLeft() const { return std::max<std::int64_t>(maxItems_ - itemCount(), 0); }

// A negative size counts as 0, and the sum stops at its maximum and does not wrap.
void FolderScanSession::countInspectedBytes(std::int64_t size) {
    bytes_ = host::saturatingAdd(bytes_, static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)));
}

bool FolderScanSession::record(RecoverableFileItem item) {
    // Tested before the key is stored, so an item refused here leaves no key behind.
    if (isFull() || !enabledCategories_.contains(item.category)) return false;
    if (!keys_.insert(keyOf(item)).second) return false;
    items_.push_back(std::move(item));
    // The reference points into the vector and may dangle after the next item is added; a callback
    // that wants to keep the item must copy it.
    if (onItemFound_) onItemFound_(items_.back());
    // Finds move around the grid by count, not by place on disk: the first marks cell 1, the 64th
    // cell 0, and the 65th cell 1 again.
    cells_[items_.size() % kCells] = SectorCellState::hitFound;
    return true;
}

void FolderScanSession::reportStart(const std::string& phase) {
    throttle_.due(/*force=*/true);
    markScanned(cellsFor(kStartFraction));
    send(phase, 0, kStartTotal);
}

void FolderScanSession::reportProgress(const std::string& phase, double completedFraction, bool force) {
    // A suppressed report leaves the grid unchanged as well.
    if (!throttle_.due(force)) return;
    markScanned(cellsFor(completedFraction));
    const double known = bytes_ < 2 ? 1.0 : static_cast<double>(bytes_);
    // 6,500,000 bytes at a fraction of 0.65 give an estimated total of 10,000,000.
    const double estimate = known / std::max(completedFraction, kSmallestFraction);
    // Converting a double beyond the integer's range is undefined, so a too large estimate is
    // clamped first.
    const std::uint64_t estimated = estimate >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())
                                        ? std::numeric_limits<std::uint64_t>::max()
                                        : static_cast<std::uint64_t>(estimate);
    const std::uint64_t total = std::max({bytes_, estimated, std::uint64_t{1}});
    // From a fraction of 1 on, the whole total is reported as scanned, so the bar can fill.
    send(phase, completedFraction >= 1 ? total : bytes_, total);
}

void FolderScanSession::reportEnd(const std::string& phase) {
    throttle_.due(/*force=*/true);
    markScanned(kCells);
    // At least 1, so a scan that inspected nothing still ends as 1 of 1 and not 0 of 0.
    const std::uint64_t total = std::max<std::uint64_t>(bytes_, 1);
    send(phase, total, total);
}

double FolderScanSession::elapsedSeconds() const {
    return std::max(std::chrono::duration<double>(clock_.now() - start_).count(), 0.001);
}

std::vector<RecoverableFileItem> FolderScanSession::takeSortedItems() {
    const auto dateOf = [](const RecoverableFileItem& item) {
        // Items without a date get the earliest time and so come last within their group.
        return item.modifiedAt.value_or(std::chrono::system_clock::time_point::min());
    };
    std::stable_sort(items_.begin(), items_.end(), [&](const RecoverableFileItem& a, const RecoverableFileItem& b) {
        const bool aDamaged = a.integrity == RescueIntegrity::partial;
        const bool bDamaged = b.integrity == RescueIntegrity::partial;
        if (aDamaged != bDamaged) return aDamaged;
        return dateOf(a) > dateOf(b);
    });
    // Leaves the item list moved from, so this may be called only once and after every use of
    // itemCount.
    return std::move(items_);
}

void FolderScanSession::markScanned(std::size_t cells) {
    for (std::size_t i = 0; i < cells && i < cells_.size(); ++i) {
        // Only pending cells change, so a marked find is not painted over.
        if (cells_[i] == SectorCellState::pending) cells_[i] = SectorCellState::scannedData;
    }
}

void FolderScanSession::send(std::string phase, std::uint64_t bytesScanned, std::uint64_t totalBytes) {
    if (!onProgress_) return;
    const double elapsed = elapsedSeconds();
    // The rate uses the bytes really inspected, not the bytesScanned argument, which can be a
    // made-up figure; elapsedSeconds is never 0, so the division holds.
    onProgress_(CarveScanProgress{bytesScanned, totalBytes, itemCount(), static_cast<double>(bytes_) / elapsed, elapsed,
                                  cells_, std::move(phase)});
}

}  // namespace pelorin
