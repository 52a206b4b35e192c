#pragma once
// Code editors of one family keep a local history below the user's settings folder ($XDG_CONFIG_HOME,
// where they keep User/History on this system): a folder per edited file with earlier copies and a
// manifest naming the file. This finds, for every edited file that
// lies inside a given folder, the newest stored copy, whether the file still exists or was deleted.
// It only reads, and never fails: anything missing or unreadable simply gives no item.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin::EditorLocalHistory {

// At most `maxItems` items, in the editors' order and, within an editor, history folders in name
// order. Paths are matched in composed Unicode form, so an accent written either way matches. A
// manifest's copy name is taken only as a single file name inside its history folder.
std::vector<RecoverableFileItem> scan(const std::filesystem::path& configFolder, const std::string& folderPath,
                                      std::int64_t maxItems);

}  // namespace pelorin::EditorLocalHistory
