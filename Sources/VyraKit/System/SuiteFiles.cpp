/*
 * Creates, writes, reads and claims small files with POSIX calls and hands failures back as plain
 * results. Reading judges the opened descriptor, not the path, so the file that was checked is
 * also the file that is read. Claiming renames first and then goes through that same read, so a
 * taken file meets the same conditions. Folder creation stands apart: writing does not call it and
 * needs the folder in place beforehand.
 */
#include "VyraKit/System/SuiteFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <vector>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/Uuid.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace vyra::suitefiles {

bool createPrivateFolders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    std::error_code ec;
    // Climbs to the nearest existing ancestor. With only /a present, /a/b/c collects /a/b/c and
    // then /a/b, which the next loop creates in reverse, parents first.
    for (auto current = folder; !current.empty() && !std::filesystem::exists(current, ec);
         current = current.parent_path()) {
        // A name that is merely absent leaves `ec` clear; a set `ec` means the lookup itself
        // failed. The root is its own parent, so without the second test the climb could loop
        // forever.
        if (ec || current == current.parent_path()) return false;
        missing.push_back(current);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST covers a folder that another process made since the climb. The name could also
        // belong to something else, which the final directory check settles.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return std::filesystem::is_directory(folder, ec);
}

// False can also come from the mode change, after the new content is already in place, so it does
// not mean that the old file survived.
bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
    try {
        host::writeFileAtomicallyInExistingFolder(path, bytes);
    } catch (const std::exception&) {
        return false;
    }
    // The new file got the creation mode less the umask; readers refuse anything others may write.
    return ::chmod(path.c_str(), 0600) == 0;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    // Non-blocking, so a FIFO planted at the name cannot hold the reader.
    const host::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) return std::nullopt;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_uid != ::getuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::nullopt;
    if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > kMaximumFileBytes) return std::nullopt;

    // The file may grow after the look at its size: read one byte past the limit to notice.
    std::string content(kMaximumFileBytes + 1, '\0');
    std::size_t total = 0;
    while (total < content.size()) {
        const ssize_t got = ::read(file.get(), content.data() + total, content.size() - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    if (total > kMaximumFileBytes) return std::nullopt;
    content.resize(total);
    return content;
}

std::optional<std::string> claimFile(const std::filesystem::path& path) {
    auto claimed = path;
    claimed += ".claimed-" + host::Uuid::random().uuidString();
    // The new name extends the old one, so it lies in the same folder and the rename is a single
    // step. A second claimer finds the source name gone and gets nothing.
    if (::rename(path.c_str(), claimed.c_str()) != 0) return std::nullopt;
    auto content = readFile(claimed);
    ::unlink(claimed.c_str());
    return content;
}

}  // namespace vyra::suitefiles
