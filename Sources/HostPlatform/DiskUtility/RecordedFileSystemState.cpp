/*
 * Splits the text into lines and each line at its first colon, keeping only values whose key
 * matches exactly. Count and error lines gather in locals and join the result only if a state line
 * was seen, so line order does not matter.
 */
#include "HostPlatform/DiskUtility/RecordedFileSystemState.hpp"

#include <charconv>

#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {
namespace {

constexpr std::string_view kStateKey = "Filesystem state";
constexpr std::string_view kErrorCountKey = "FS Error count";
constexpr std::string_view kErrorKeys[] = {"First error time", "First error function", "Last error time",
                                           "Last error function"};

}  // namespace

std::optional<RecordedFileSystemState> parseRecordedFileSystemState(std::string_view dumpe2fsHeader) {
    std::optional<RecordedFileSystemState> recorded;
    std::int64_t errorCount = 0;
    std::vector<std::string> errorLines;
    while (!dumpe2fsHeader.empty()) {
        const auto end = dumpe2fsHeader.find('\n');
        const auto line = dumpe2fsHeader.substr(0, end);
        // A last line without a newline consumes the rest; npos + 1 would wrap to 0 and loop
        // forever.
        dumpe2fsHeader.remove_prefix(end == std::string_view::npos ? dumpe2fsHeader.size() : end + 1);
        // Later colons stay in the value, as in a time like 10:15:02.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = line.substr(0, colon);
        const auto value = trimmedText(line.substr(colon + 1));
        if (key == kStateKey) {
            recorded.emplace().state = value;
        } else if (key == kErrorCountKey) {
            // Text that is no number leaves the count as it was, 0 at first.
            std::from_chars(value.data(), value.data() + value.size(), errorCount);
        } else {
            for (const auto errorKey : kErrorKeys) {
                if (key == errorKey) errorLines.push_back(std::string(key) + ": " + value);
            }
        }
    }
    if (recorded) {
        recorded->errorCount = errorCount;
        recorded->errorLines = std::move(errorLines);
    }
    return recorded;
}

}  // namespace host
