#pragma once
// Listing a folder's entries in a stable order.

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The names of a folder's entries, sorted so that repeated listings agree; none when it cannot be
// listed, and those read so far when listing fails part way.
std::vector<std::string> sortedEntryNames(const std::filesystem::path& folder);

}  // namespace host
