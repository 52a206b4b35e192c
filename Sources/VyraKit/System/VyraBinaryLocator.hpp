#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "HostPlatform/Bundle.hpp"

namespace vyra::VyraBinaryLocator {

// Finds an optional external tool by name: the bundle's resources ("bin/<name>", then "<name>"),
// the caller's folders, "/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin", then the PATH
// entries. The first candidate that is an executable file wins. PATH entries that are not
// absolute are skipped: they would make the result depend on the current folder. Never fails.
std::optional<std::filesystem::path> locate(std::string_view name, const std::optional<host::Bundle>& bundle,
                                            const std::vector<std::filesystem::path>& extraSearchDirectories = {});

}  // namespace vyra::VyraBinaryLocator
