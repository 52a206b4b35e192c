#pragma once
// The coarse map of a carving scan's range that travels with every progress report: equal cells
// that are still pending, were swept and found empty or holding data, hold the start of a found
// file, or could not be read.

#include <cstdint>
#include <vector>

#include "PelorinCore/Models/SectorCellState.hpp"

namespace pelorin {

class CarveSectorGrid {
public:
    static constexpr std::int64_t minimumCells = 16;

    // max(wantedCells, 16) cells over `totalBytes`, all pending.
    CarveSectorGrid(std::int64_t wantedCells, std::uint64_t totalBytes);

    // Offsets count from the start of the range. Only pending cells change.
    void markSwept(std::uint64_t offset, std::uint64_t length, bool holdsData);
    void mark(std::uint64_t offset, SectorCellState state);

    const std::vector<SectorCellState>& cells() const { return cells_; }

    // offset ÷ total × count, rounded down and kept inside the grid; 0 for an empty range or grid.
    static std::int64_t sectorIndex(std::uint64_t offset, std::uint64_t total, std::int64_t count);
    // Judges a window by about 64 bytes spread evenly over it, the first one included.
    static bool hasNonZeroByte(const std::uint8_t* bytes, std::int64_t count);

private:
    std::uint64_t totalBytes_;
    std::vector<SectorCellState> cells_;
};

}  // namespace pelorin
