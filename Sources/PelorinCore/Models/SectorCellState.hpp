#pragma once
// The state of one cell of a raw scan's heat map; each cell stands for an equal share of the range.

#include <cstdint>
#include <optional>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

enum class SectorCellState : std::int64_t { pending = 0, empty = 1, scannedData = 2, hitFound = 3, badSector = 4 };

std::int64_t rawValue(SectorCellState state);
std::optional<SectorCellState> fromRawValue(host::Tag<SectorCellState>, std::int64_t raw);

}  // namespace pelorin
