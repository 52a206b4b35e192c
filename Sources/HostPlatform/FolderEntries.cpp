#include "HostPlatform/FolderEntries.hpp"

#include <algorithm>
#include <system_error>

namespace host {

std::vector<std::string> sortedEntryNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace host
