#pragma once

#include <filesystem>

namespace testsupport {

// Points TZ at UTC and HOME and the XDG folders into `root` (created here), so a test program never reads or
// writes the user's real data, settings or runtime files.
void usePrivateHome(const std::filesystem::path& root);

}  // namespace testsupport
