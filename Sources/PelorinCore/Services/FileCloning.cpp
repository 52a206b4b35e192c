/*
 * Duplicates a regular file by asking the file system for a block-sharing clone first and falling
 * back to a read and write loop when that is refused. Both ways then share the same last steps:
 * mode and times, and on request a flush of the file followed by its folder. Failures leave as
 * exceptions that carry the system error number.
 */
#include "PelorinCore/Services/FileCloning.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "HostPlatform/FileDescriptor.hpp"

namespace pelorin {
namespace {

// The error number is passed as an argument, so it is fixed before building the path text could
// disturb errno.
[[noreturn]] void fail(int error, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), path.string());
}

// Copies from the current offsets to the end of the input. On false, errno still holds the reason,
// which the caller must read before any other system call.
bool copyBytes(int from, int to) {
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        // A write may take less than it was offered: of 65536 bytes read, a write of 4096 leaves
        // 61440 for the next round, starting at offset 4096.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return false;
            done += put;
        }
    }
}

// The folder entry of a new file; a file system that cannot flush folders keeps the copy all the same.
void flushFolderOf(const std::filesystem::path& file) {
    host::FileDescriptor folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen()) (void)::fsync(folder.get());
}

}  // namespace

FileCopyKind cloneOrCopyFile(const std::filesystem::path& source, const std::filesystem::path& target,
                             CopyDurability durability) {
    host::FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!from.isOpen()) fail(errno, source);
    struct stat info {};
    // The type is checked on the open descriptor, not on the path, so the file examined is the
    // very one that gets copied.
    if (::fstat(from.get(), &info) != 0) fail(errno, source);
    if (!S_ISREG(info.st_mode)) fail(EINVAL, source);

    // Mode 0600 keeps the content private to the owner while it is being written; the source's
    // permissions come later.
    host::FileDescriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!to.isOpen()) fail(errno, target);

    FileCopyKind kind = FileCopyKind::clone;
    // Any refusal leads to the plain copy, for example when the two files lie on different file
    // systems.
    if (::ioctl(to.get(), FICLONE, from.get()) != 0) {
        kind = FileCopyKind::copy;
        if (!copyBytes(from.get(), to.get())) {
            // Saved first, because unlink may overwrite errno.
            const int error = errno;
            ::unlink(target.c_str());
            fail(error, source);
        }
    }
    // Some file systems keep neither; the content is what matters, so the copy stands without them.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    // The mask keeps only the read, write and execute bits, so set-user-ID, set-group-ID and
    // sticky bits are not carried over.
    [[maybe_unused]] const int modeKept = ::fchmod(to.get(), info.st_mode & 0777);
    // Set after the content, since each write would move the modification time forward again.
    [[maybe_unused]] const int timesKept = ::futimens(to.get(), times);
    if (durability == CopyDurability::flushed) {
        // Comes after the mode and times so that they are part of what is flushed.
        if (::fsync(to.get()) != 0) {
            const int error = errno;
            ::unlink(target.c_str());
            fail(error, target);
        }
        // The file itself is flushed before its name, so a name that survives a crash does not
        // point to content that was never written.
        flushFolderOf(target);
    }
    return kind;
}

}  // namespace pelorin
