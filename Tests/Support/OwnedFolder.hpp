#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

namespace testsupport {

// A folder of `owner` with `mode`, made with its parents (a test folder others may enter: mkdtemp makes it private).
void makeFolder(const std::filesystem::path& path, uid_t owner, mode_t mode);

// The entry's own status, a link not followed; a failed look fails the test.
struct stat statusOf(const std::filesystem::path& path);

}  // namespace testsupport
