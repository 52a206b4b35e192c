#pragma once
// What an ext2/3/4 file system records about itself in its superblock, as `dumpe2fs -h` prints it: its state,
// how many errors the kernel met in it since it was last checked, and the first and last of them. Reading it
// is safe while the volume is mounted and written, where a full check is not.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct RecordedFileSystemState {
    std::string state;  // "clean", "not clean", "clean with errors"
    std::int64_t errorCount = 0;
    // dumpe2fs's own lines about the recorded errors ("First error time: …", "Last error function: …").
    std::vector<std::string> errorLines;

    bool hasRecordedErrors() const { return errorCount > 0 || state.find("errors") != std::string::npos; }
};

// None when the output holds no "Filesystem state:" line (dumpe2fs could not read the superblock).
std::optional<RecordedFileSystemState> parseRecordedFileSystemState(std::string_view dumpe2fsHeader);

}  // namespace host
