#include "HostPlatform/FileLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace host {
namespace {

const std::filesystem::path& withFolderMade(const std::filesystem::path& lockFile) {
    std::error_code error;
    std::filesystem::create_directories(lockFile.parent_path(), error);
    if (error) throw std::system_error(error, "cannot create the folder of " + lockFile.string());
    return lockFile;
}

// Non-blocking, so that a FIFO planted at the name cannot hold the open.
int lockedAt(int folder, const std::string& name, const std::filesystem::path& shown) {
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + shown.string());
    // flock locks belong to the open file, so two threads of one process exclude each other as well.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int saved = errno;
        ::close(fd);
        throw std::system_error(saved, std::generic_category(), "cannot lock " + shown.string());
    }
    return fd;
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& lockFile)
    : fd_(lockedAt(AT_FDCWD, withFolderMade(lockFile).string(), lockFile)) {}

FileLock::FileLock(int folder, const std::string& name, const std::filesystem::path& shown)
    : fd_(lockedAt(folder, name, shown)) {}

FileLock::~FileLock() { ::close(fd_); }

}  // namespace host
