#pragma once
// Whole small text files (the log, the release history) read in one go.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyra {

// The file's content when it can be read and is UTF-8; absent otherwise.
std::optional<std::string> readUtf8File(const std::filesystem::path& file);

// The lines between line feeds, without the empty ones (JSON-lines files).
std::vector<std::string_view> nonEmptyLines(std::string_view text);

}  // namespace vyra
