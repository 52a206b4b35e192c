/*
 * Converts heat map cell states to integers and back, refusing integers outside the enumeration.
 */
#include "PelorinCore/Models/SectorCellState.hpp"

namespace pelorin {

std::int64_t rawValue(SectorCellState state) { return static_cast<std::int64_t>(state); }

std::optional<SectorCellState> fromRawValue(host::Tag<SectorCellState>, std::int64_t raw) {
    // The check covers only the two ends, so the enumerators must stay contiguous: 4 gives
    // badSector, while -1 and 5 give nothing.
    if (raw < rawValue(SectorCellState::pending) || raw > rawValue(SectorCellState::badSector)) return std::nullopt;
    return static_cast<SectorCellState>(raw);
}

}  // namespace pelorin
