#pragma once
// A saved rescue scan: what it found and its heat map, so the scan can be reopened without reading
// the source again.

#include <chrono>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"
#include "PelorinCore/Models/SectorCellState.hpp"

namespace pelorin {

struct RescueScanSession {
    host::Uuid id;
    std::chrono::system_clock::time_point savedAt;
    std::string sourcePath;  // a raw device node or a disk image file
    bool sourceIsImageFile = false;
    std::vector<RecoverableFileItem> items;  // in the caller's order
    std::vector<SectorCellState> sectorCells;

    bool operator==(const RescueScanSession&) const = default;
};

void toJson(host::Json& out, const RescueScanSession& value);
void fromJson(const host::Json& in, RescueScanSession& value);

}  // namespace pelorin
