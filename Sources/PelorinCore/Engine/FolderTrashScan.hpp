#pragma once
// The trash and auto-save copies that belong to a scanned folder: the user's trash folders on the
// volume the folder lies on, or, for a folder in the home folder, what the quick scavenger finds in
// the user's own trash and auto-save folders.

#include <cstdint>
#include <string>
#include <vector>

#include "PelorinCore/Engine/RescueLocations.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin::FolderTrashScan {

// `folderPath` is standardized. Nothing for a folder outside the home folder and outside every
// mounted volume, or when `maxItems` is 0 or less.
std::vector<RecoverableFileItem> scanVolumeTrashAndAutoSave(const RescueLocations& locations,
                                                            const std::string& folderPath, std::int64_t maxItems);

}  // namespace pelorin::FolderTrashScan
