#pragma once
// One progress report of a raw scan.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PelorinCore/Models/SectorCellState.hpp"

namespace pelorin {

struct CarveScanProgress {
    std::uint64_t bytesScanned = 0;
    std::uint64_t totalBytes = 0;
    std::int64_t hitsFound = 0;
    double throughputBytesPerSec = 0;
    double elapsedSeconds = 0;
    std::vector<SectorCellState> sectorCells;  // first cell = start of the range
    std::string currentPhase;                   // already in the interface language

    // In 0…1; 0 for an empty range, 1 when a scan reports more than the range.
    double fractionCompleted() const;
    // Only for a scan that still has bytes left at a meaningful rate, and only below two weeks.
    std::optional<double> estimatedRemainingSeconds() const;

    bool operator==(const CarveScanProgress&) const = default;
};

}  // namespace pelorin
