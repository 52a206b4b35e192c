#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// The whole content of a file; nothing when it cannot be opened or read.
std::optional<std::string> readFileText(const std::filesystem::path& path);

}  // namespace host
