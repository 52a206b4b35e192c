#pragma once
// Listing a folder's entries in a stable order.

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The names of a folder's entries, sorted so that repeated listings agree; none when it cannot be
// listed, and those read so far when listing fails part way.
std::vector<std::string> sortedEntryNames(const std::filesystem::path& folder);

// The names of the entries of a folder held open as `folder` ("." and ".." left out), in the order the file
// system gives them; none when it cannot be listed.
std::vector<std::string> entryNamesAt(int folder);

}  // namespace host
