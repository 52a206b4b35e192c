#pragma once
// Where a recovered file goes below the destination folder. Names and paths come from the scanned
// medium, which anyone may have written, so each becomes plain file names that stay inside their
// folder, and a file is only ever created new, never over one that exists.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::RecoveryDestinationNames {

// One file name: "/" and control characters (NUL included) become "_"; "", "." and ".." become
// "Recovered_File".
std::string safeFileName(std::string_view displayName);

struct RelativeLocation {
    std::vector<std::string> directoryComponents;
    std::string fileName;
};

// Backslashes count as separators and NULs are dropped; empty pieces, "." and ".." and pieces with
// a colon are left out, and control characters in the others become "_" as in file names. Nothing
// when no piece is left.
std::optional<RelativeLocation> sanitizeRelativePath(std::string_view path);

// The names tried for `preferredName` in turn: the name itself, then base_1.ext … base_9999.ext
// (base_1 … for a name without extension), then a random UUID with the extension.
std::string candidateName(const std::string& preferredName, int attempt);
inline constexpr int candidateCount = 10'001;

// Calls `create` with folder/candidate for each candidate name until it creates the file, and
// returns that path. `create` answers false when something already exists at the path and throws
// on any other failure; when every name is taken, std::system_error(EEXIST) is thrown.
std::filesystem::path createUniquely(const std::filesystem::path& folder, const std::string& preferredName,
                                     const std::function<bool(const std::filesystem::path&)>& create);

}  // namespace pelorin::RecoveryDestinationNames
