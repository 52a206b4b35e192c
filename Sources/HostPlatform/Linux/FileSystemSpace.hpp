#pragma once
// Sizes of a mounted file system.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace host {

struct FileSystemSpace {
    std::int64_t capacityBytes = 0;
    std::int64_t availableBytes = 0;  // what an ordinary user may still write
    bool readOnly = false;
};

// statvfs of a path; none when it cannot be asked.
std::optional<FileSystemSpace> statFileSystem(const std::string& path);

// How the host layer asks; tests hand in fixed answers.
using FileSystemSpaceProbe = std::function<std::optional<FileSystemSpace>(const std::string& mountPoint)>;

}  // namespace host
