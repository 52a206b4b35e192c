/*
 * Turns byte offsets of a scanned range into cells of a fixed-size grid and records a state in
 * each. Both markSwept and mark find their cells through sectorIndex, but markSwept fills in
 * pending cells only, while mark overwrites whatever is there. A find or a read error marked
 * earlier thus outlives a later sweep over the same cell.
 */
#include "PelorinCore/Engine/CarveSectorGrid.hpp"

#include <algorithm>
#include <cmath>

namespace pelorin {
namespace {

constexpr std::int64_t samplesPerWindow = 64;

}  // namespace

CarveSectorGrid::CarveSectorGrid(std::int64_t wantedCells, std::uint64_t totalBytes)
    : totalBytes_(totalBytes),
      cells_(static_cast<std::size_t>(std::max(wantedCells, minimumCells)), SectorCellState::pending) {}

void CarveSectorGrid::markSwept(std::uint64_t offset, std::uint64_t length, bool holdsData) {
    const auto count = static_cast<std::int64_t>(cells_.size());
    const std::int64_t first = sectorIndex(offset, totalBytes_, count);
    // The last byte decides the last cell, and a length of 0 counts as 1 so that the subtraction
    // cannot step back before `offset`.
    const std::int64_t last = sectorIndex(offset + std::max<std::uint64_t>(length, 1) - 1, totalBytes_, count);
    for (std::int64_t cell = first; cell <= last; ++cell) {
        auto& state = cells_[static_cast<std::size_t>(cell)];
        if (state != SectorCellState::pending) continue;
        state = holdsData ? SectorCellState::scannedData : SectorCellState::empty;
    }
}

void CarveSectorGrid::mark(std::uint64_t offset, SectorCellState state) {
    const std::int64_t cell = sectorIndex(offset, totalBytes_, static_cast<std::int64_t>(cells_.size()));
    cells_[static_cast<std::size_t>(cell)] = state;
}

std::int64_t CarveSectorGrid::sectorIndex(std::uint64_t offset, std::uint64_t total, std::int64_t count) {
    if (total == 0 || count < 1) return 0;
    // Doubles keep offset times count from overflowing. With a total of 1000 and 16 cells, offset
    // 500 gives cell 8, and offset 1000 gives 16, which the clamp brings back to 15.
    const double cell =
        std::floor(static_cast<double>(offset) / static_cast<double>(total) * static_cast<double>(count));
    return static_cast<std::int64_t>(std::clamp(cell, 0.0, static_cast<double>(count - 1)));
}

bool CarveSectorGrid::hasNonZeroByte(const std::uint8_t* bytes, std::int64_t count) {
    // A window of 4096 bytes is read at every 64th byte, and one shorter than 128 bytes at every
    // byte. The lower bound of 1 keeps the loop moving when count is below 64.
    const std::int64_t stride = std::max<std::int64_t>(1, count / samplesPerWindow);
    for (std::int64_t at = 0; at < count; at += stride) {
        if (bytes[at] != 0) return true;
    }
    return false;
}

}  // namespace pelorin
