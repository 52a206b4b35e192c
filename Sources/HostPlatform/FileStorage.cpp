#include "HostPlatform/FileStorage.hpp"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/FolderEntries.hpp"

namespace host {

namespace {

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return fmt::format("{:012x}", generator() & 0xFFFFFFFFFFFFull);
}

std::string temporaryPrefix(const std::string& name) {
    return fmt::format(".{}.tmp-", name);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The folder a file is written in, held open, and the file's name in it. Every step below works on the held folder,
// so renaming the folder or swapping it for a link meanwhile changes nothing.
struct PlaceInFolder {
    int folder;
    std::string name;
    const std::filesystem::path& shown;  // for messages
};

// Whether `name` in `folder` still names the file open at `fd`.
bool stillNamed(int folder, const std::string& name, int fd) {
    struct stat named {};
    struct stat opened {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
           sameFile(named, opened);
}

// The names in `folder` that start with `prefix`.
std::vector<std::string> namesStartingWith(int folder, const std::string& prefix) {
    auto names = entryNamesAt(folder);
    std::erase_if(names, [&](const std::string& name) { return !name.starts_with(prefix); });
    return names;
}

// A writer holds an exclusive flock on its temporary file until the file has been renamed, and the lock dies with
// the writer. A temporary file of the target that can be locked is therefore the leftover of a writer that was
// killed mid-save, and is removed so that such leftovers do not pile up beside the target. This is tidying only: a
// leftover that cannot be removed does not stop the save.
void removeAbandonedTemporaries(const PlaceInFolder& place) {
    for (const auto& name : namesStartingWith(place.folder, temporaryPrefix(place.name))) {
        const int fd = ::openat(place.folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        FileDescriptor leftover(fd);
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        // Between listing and locking, the name may have been renamed over the target by the writer that held it.
        if (stillNamed(place.folder, name, fd)) ::unlinkat(place.folder, name.c_str(), 0);
    }
}

// Creates the temporary file beside the target and locks it (see removeAbandonedTemporaries); a name that is
// already taken is never reused.
std::pair<int, std::string> createTemporaryBeside(const PlaceInFolder& place) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = temporaryPrefix(place.name) + randomSuffix();
        const int fd =
            ::openat(place.folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) fail(errno, "cannot create a temporary file for", place.shown);
            continue;
        }
        // On a file system without locks the file stays unclaimed; there no leftover can be locked and removed
        // either.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // Another writer may have taken the new file for a leftover and removed it before the lock was ours.
        if (stillNamed(place.folder, candidate, fd)) return {fd, std::move(candidate)};
        ::close(fd);
    }
    fail(EEXIST, "cannot create a temporary file for", place.shown);
}

void writeAll(int fd, const char* data, std::size_t size, const std::filesystem::path& target) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot write", target);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void syncFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The rename has already happened; a file system that cannot flush folders does not undo it.
    (void)::fsync(fd);
    ::close(fd);
}

// What may stand at the name a new file is renamed to: nothing, or a regular file (whose status is returned).
std::optional<struct stat> requireReplaceableTarget(const PlaceInFolder& place) {
    struct stat status {};
    if (::fstatat(place.folder, place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        fail(errno, "cannot inspect", place.shown);
    }
    if (!S_ISREG(status.st_mode)) fail(EEXIST, "will not replace what is not a regular file:", place.shown);
    return status;
}

// Gives the new file the owner, group and mode of the one it replaces (owner first: a change of owner clears the
// set-id bits).
void takeOverOwnership(int fd, const struct stat& replaced, const std::filesystem::path& path) {
    struct stat created {};
    if (::fstat(fd, &created) != 0) fail(errno, "cannot inspect the new content of", path);
    if ((created.st_uid != replaced.st_uid || created.st_gid != replaced.st_gid) &&
        ::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        fail(errno, "cannot keep the owner of", path);
    }
    if (::fchmod(fd, replaced.st_mode & 07777) != 0) fail(errno, "cannot keep the mode of", path);
}

enum class Ownership { asCreated, keptWhenReplacing };

void writeInFolder(const PlaceInFolder& place, const char* data, std::size_t size, Ownership ownership) {
    const auto replaced = requireReplaceableTarget(place);
    removeAbandonedTemporaries(place);
    auto [fd, temporary] = createTemporaryBeside(place);
    FileDescriptor file(fd);
    // The lock belongs to the open file, so this second descriptor keeps the temporary file claimed after the
    // checked close below, until the rename is done.
    const FileDescriptor claim(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    try {
        if (claim.get() < 0) fail(errno, "cannot write", place.shown);
        if (replaced && ownership == Ownership::keptWhenReplacing) takeOverOwnership(file.get(), *replaced, place.shown);
        writeAll(file.get(), data, size, place.shown);
        if (::fsync(file.get()) != 0) fail(errno, "cannot flush", place.shown);
        if (file.close() != 0) fail(errno, "cannot write", place.shown);
        // Checked again: something else may have been put at the name while the new content was written.
        const auto replacedNow = requireReplaceableTarget(place);
        if (ownership == Ownership::keptWhenReplacing && replacedNow.has_value() != replaced.has_value()) {
            fail(EEXIST, "another file took the place of", place.shown);
        }
        if (::renameat(place.folder, temporary.c_str(), place.folder, place.name.c_str()) != 0) {
            fail(errno, "cannot replace", place.shown);
        }
    } catch (...) {
        ::unlinkat(place.folder, temporary.c_str(), 0);
        throw;
    }
    syncFolder(place.folder);
}

enum class MissingFolder { create, fail };

void writeBytes(const std::filesystem::path& path, const char* data, std::size_t size, MissingFolder missingFolder,
                Ownership ownership = Ownership::asCreated) {
    if (path.filename().empty()) fail(EISDIR, "cannot write", path);
    const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    if (missingFolder == MissingFolder::create) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) fail(error.value(), "cannot create the folder of", path);
    }
    const FileDescriptor held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!held.isOpen()) fail(errno, "no folder for", path);
    writeInFolder({held.get(), path.filename().string(), path}, data, size, ownership);
}

std::string readAll(int fd, const std::filesystem::path& path) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot read", path);
        }
        if (count == 0) break;
        content.append(buffer, static_cast<std::size_t>(count));
    }
    return content;
}

// Moves `from` to `to` in `folder` only when `to` does not exist yet.
bool renameWithoutReplacing(int folder, const std::string& from, const std::string& to,
                            const std::filesystem::path& shown) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) fail(errno, "cannot move aside", shown);
    // File systems without RENAME_NOREPLACE: a hard link fails instead of replacing an existing name.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) {
        if (errno == EEXIST) return false;
        fail(errno, "cannot move aside", shown);
    }
    if (::unlinkat(folder, from.c_str(), 0) != 0) fail(errno, "cannot move aside", shown);
    return true;
}

}  // namespace

std::optional<std::string> readFileIfExists(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        fail(errno, "cannot open", path);
    }
    const FileDescriptor file(fd);
    return readAll(file.get(), path);
}

std::optional<std::string> readOwnFileIfExists(const std::filesystem::path& path) {
    return readOwnFileInHeldFolder(AT_FDCWD, path.string(), path);
}

std::optional<std::string> readOwnFileInHeldFolder(int folder, const std::string& name,
                                                   const std::filesystem::path& shown) {
    // Non-blocking, so that a FIFO planted at the name cannot hold the open.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        fail(errno, "cannot open", shown);
    }
    const FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) fail(errno, "cannot inspect", shown);
    if (!S_ISREG(status.st_mode)) fail(EINVAL, "not a regular file:", shown);
    return readAll(file.get(), shown);
}

std::string readHeldFile(int file, const std::filesystem::path& shown) {
    // The descriptor's own entry in /proc leads to the very file held, whatever its name leads to by now.
    const auto held = fmt::format("/proc/self/fd/{}", file);
    const FileDescriptor opened(::open(held.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.isOpen()) fail(errno, "cannot open", shown);
    struct stat status {};
    if (::fstat(opened.get(), &status) != 0) fail(errno, "cannot inspect", shown);
    if (!S_ISREG(status.st_mode)) fail(EINVAL, "not a regular file:", shown);
    return readAll(opened.get(), shown);
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    writeBytes(path, bytes.data(), bytes.size(), MissingFolder::create);
}

void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    writeBytes(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(), MissingFolder::create);
}

void writeFileAtomicallyInExistingFolder(const std::filesystem::path& path, std::string_view bytes) {
    writeBytes(path, bytes.data(), bytes.size(), MissingFolder::fail);
}

void replaceFileKeepingOwnerAndMode(const std::filesystem::path& path, std::string_view bytes) {
    writeBytes(path, bytes.data(), bytes.size(), MissingFolder::fail, Ownership::keptWhenReplacing);
}

void writeFileInHeldFolder(int folder, const std::string& name, const std::filesystem::path& shown,
                           std::string_view bytes) {
    writeInFolder({folder, name, shown}, bytes.data(), bytes.size(), Ownership::asCreated);
}

void replaceFileInHeldFolder(int folder, const std::string& name, const std::filesystem::path& shown,
                             std::string_view bytes) {
    writeInFolder({folder, name, shown}, bytes.data(), bytes.size(), Ownership::keptWhenReplacing);
}

void checkReplaceableInHeldFolder(int folder, const std::string& name, const std::filesystem::path& shown) {
    const PlaceInFolder place{folder, name, shown};
    const auto replaced = requireReplaceableTarget(place);
    auto [fd, temporary] = createTemporaryBeside(place);
    const FileDescriptor file(fd);
    const auto removeTemporary = [&, name = temporary] { ::unlinkat(folder, name.c_str(), 0); };
    try {
        if (replaced) takeOverOwnership(file.get(), *replaced, shown);
    } catch (...) {
        removeTemporary();
        throw;
    }
    removeTemporary();
}

std::filesystem::path moveAside(const std::filesystem::path& path, std::chrono::system_clock::time_point now) {
    const FileDescriptor folder(::open(path.has_parent_path() ? path.parent_path().c_str() : ".",
                                       O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) fail(errno, "cannot move aside", path);
    return moveAsideInHeldFolder(folder.get(), path.filename().string(), path, now);
}

std::filesystem::path moveAsideInHeldFolder(int folder, const std::string& name, const std::filesystem::path& shown,
                                            std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const auto stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", utc);
    const auto base = name + ".corrupt-" + stamp;
    for (int n = 1; n < 10000; ++n) {
        auto candidate = n == 1 ? base : fmt::format("{}-{}", base, n);
        if (renameWithoutReplacing(folder, name, candidate, shown)) return shown.parent_path() / candidate;
    }
    fail(EEXIST, "cannot move aside", shown);
}

}  // namespace host
