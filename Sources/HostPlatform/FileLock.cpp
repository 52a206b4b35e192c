#include "HostPlatform/FileLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace host {

FileLock::FileLock(const std::filesystem::path& lockFile) {
    std::error_code error;
    std::filesystem::create_directories(lockFile.parent_path(), error);
    if (error) throw std::system_error(error, "cannot create the folder of " + lockFile.string());
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + lockFile.string());
    // flock locks belong to the open file, so two threads of one process exclude each other as well.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int saved = errno;
        ::close(fd_);
        throw std::system_error(saved, std::generic_category(), "cannot lock " + lockFile.string());
    }
}

FileLock::~FileLock() { ::close(fd_); }

}  // namespace host
