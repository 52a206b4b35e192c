/*
 * Works relative to one held folder descriptor: the named path is walked only in open, and later
 * calls pass single names to the *at functions. When a user is set, opening, creating and removing
 * go through openAsUser or runAsUser; otherwise the same steps run directly. A folder made inside
 * carries the user on, so nested work keeps the same rights.
 */
#include "HostPlatform/ScratchFolder.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string_view>
#include <system_error>

#include "HostPlatform/ActingAsUser.hpp"
#include "HostPlatform/FolderEntries.hpp"
#include "HostPlatform/HeldPathWalk.hpp"

namespace host {

namespace {

// Deeper than any scratch a test makes; what is deeper is left rather than walked without end.
constexpr int kDeepestRemoval = 16;

[[noreturn]] void fail(int error, std::string_view what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

// The folder `named`, held, when its user may make names in it. A read-only volume is left for the test to report
// in its own words.
FileDescriptor writableFolder(const std::filesystem::path& named, uid_t linkOwner) {
    auto folder = openHeldFolder(named, linkOwner);
    // AT_EACCESS tests the effective IDs, the ones a write is judged by; the default would test
    // the real ones.
    if (::faccessat(folder.get(), ".", W_OK | X_OK, AT_EACCESS) != 0 && errno != EROFS) {
        fail(errno, "cannot write in", named);
    }
    return folder;
}

void removeAt(int folder, const std::string& name, int depth) {
    // unlinkat without AT_REMOVEDIR reports EISDIR for a folder, and only then does the walk go
    // on. The depth is tested after the unlink, so at depth 17 files still go but a folder stays,
    // and its parents then stay too because they are not empty.
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno != EISDIR || depth > kDeepestRemoval) return;
    // O_NOFOLLOW keeps the walk inside the tree if the folder is swapped for a link after the
    // unlink attempt.
    const FileDescriptor inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.isOpen()) return;
    for (const auto& entry : entryNamesAt(inner.get())) removeAt(inner.get(), entry, depth + 1);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

ScratchFolder ScratchFolder::open(const std::filesystem::path& named, const std::optional<UserCredentials>& user) {
    if (!user) return ScratchFolder(writableFolder(named, invokingUserID()), named, std::nullopt);
    // The write check belongs inside the callback: made by root itself, it would pass for folders
    // the user may not write in.
    return ScratchFolder(openAsUser(*user, [&] { return writableFolder(named, user->uid); }), named, user);
}

ScratchFolder ScratchFolder::makePrivateFolder(const std::string& name) const {
    const auto shown = shown_ / name;
    auto make = [&] {
        if (::mkdirat(fd(), name.c_str(), 0700) != 0) fail(errno, "cannot create", shown);
        // Making and opening are two steps, so a link put under the name in between must fail
        // here.
        FileDescriptor made(::openat(fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!made.isOpen()) fail(errno, "cannot open", shown);
        return made;
    };
    return ScratchFolder(user_ ? openAsUser(*user_, make) : make(), shown, user_);
}

FileDescriptor ScratchFolder::createFile(const std::string& name) const {
    auto create = [&] {
        // O_EXCL refuses any existing name, even a dangling link.
        FileDescriptor file(::openat(fd(), name.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        if (!file.isOpen()) fail(errno, "cannot create", shown_ / name);
        return file;
    };
    return user_ ? openAsUser(*user_, create) : create();
}

FileDescriptor ScratchFolder::openFile(const std::string& name) const {
    auto open = [&] {
        FileDescriptor file(::openat(fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file.isOpen()) fail(errno, "cannot open", shown_ / name);
        return file;
    };
    return user_ ? openAsUser(*user_, open) : open();
}

std::vector<std::string> ScratchFolder::names() const { return entryNamesAt(fd()); }

// ScratchRemoval calls this from its destructor, where an escaping exception would end the
// process.
void ScratchFolder::remove(const std::string& name) const noexcept {
    try {
        if (!user_) return removeAt(fd(), name, 0);
        runAsUser(*user_, [&] {
            removeAt(fd(), name, 0);
            return std::string();
        });
    } catch (...) {
        // Tidying only: what cannot be removed stays.
    }
}

std::optional<std::uint64_t> ScratchFolder::availableBytes() const {
    struct statvfs volume {};
    // A volume that reports zero blocks gives no size, which must not read as a full disk.
    if (::fstatvfs(fd(), &volume) != 0 || volume.f_blocks == 0) return std::nullopt;
    // f_bavail counts units of f_frsize: 1000 units of 4096 bytes are 4,096,000 bytes.
    return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
}

}  // namespace host
