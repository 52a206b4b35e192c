/*
 * Lists entry names in two ways: by path through the standard directory iterator, then sorted, or
 * from a folder descriptor with readdir. Both show failure only by a short or empty list.
 */
#include "HostPlatform/FolderEntries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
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

std::vector<std::string> entryNamesAt(int folder) {
    std::vector<std::string> names;
    // Opens the folder anew, since closedir closes its descriptor and listing moves a read offset;
    // the caller's descriptor keeps both.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return names;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(entries);
    return names;
}

}  // namespace host
