/*
 * Builds an ordered list of folders and returns the first regular, executable file of the wanted
 * name in it, reading PATH and the file system afresh on each call.
 */
#include "VyraKit/System/VyraBinaryLocator.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace vyra::VyraBinaryLocator {
namespace {

// stat() follows links, so a link to a program counts as one. The regular-file test is needed
// because X_OK on a folder means that it may be searched.
bool isExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::filesystem::path> searchFolders(const std::optional<host::Bundle>& bundle,
                                                 const std::vector<std::filesystem::path>& extraSearchDirectories) {
    std::vector<std::filesystem::path> folders;
    if (bundle) {
        folders.push_back(bundle->resourcesFolder() / "bin");
        folders.push_back(bundle->resourcesFolder());
    }
    folders.insert(folders.end(), extraSearchDirectories.begin(), extraSearchDirectories.end());
    for (const char* fixed : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"}) folders.emplace_back(fixed);
    if (const char* path = std::getenv("PATH")) {
        std::string_view entries(path);
        while (!entries.empty()) {
            const std::size_t colon = entries.find(':');
            const std::string_view entry = entries.substr(0, colon);
            // An empty entry traditionally means the current folder, so it is dropped with the
            // relative ones: "/usr/bin::tools:/opt/x" adds "/usr/bin" and "/opt/x".
            if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
            entries = colon == std::string_view::npos ? std::string_view() : entries.substr(colon + 1);
        }
    }
    return folders;
}

}  // namespace

std::optional<std::filesystem::path> locate(std::string_view name, const std::optional<host::Bundle>& bundle,
                                            const std::vector<std::filesystem::path>& extraSearchDirectories) {
    for (const auto& folder : searchFolders(bundle, extraSearchDirectories)) {
        // An empty name yields the folder itself, which the regular-file test rejects.
        auto candidate = folder / name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace vyra::VyraBinaryLocator
