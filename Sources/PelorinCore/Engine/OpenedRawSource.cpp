/*
 * Measures the source once, while the descriptor is new, and afterwards guards only the descriptor
 * with the lock.
 */
#include "PelorinCore/Engine/OpenedRawSource.hpp"

#include <unistd.h>

#include <utility>

#include "PelorinCore/Engine/PrivilegedRawDeviceAccess.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin {

OpenedRawSource::OpenedRawSource(int fd, std::string path, std::optional<std::string> wholeDiskID,
                                 bool didUnmountDisk, bool usedElevation)
    : path(std::move(path)),
      wholeDiskID(std::move(wholeDiskID)),
      didUnmountDisk(didUnmountDisk),
      usedElevation(usedElevation),
      blockSize(RawSourceReader::blockSize(fd)),
      totalBytes(RawSourceReader::measureByteSize(fd)),
      fd_(fd) {}

OpenedRawSource::~OpenedRawSource() { close(false); }

int OpenedRawSource::fileDescriptor() const {
    std::lock_guard lock(fdLock_);
    return fd_;
}

void OpenedRawSource::close(bool remountIfNeeded) {
    int taken = -1;
    {
        std::lock_guard lock(fdLock_);
        // Taking the descriptor out under the lock lets exactly one caller close it, and the
        // system call runs outside the lock.
        taken = std::exchange(fd_, -1);
    }
    if (taken >= 0) ::close(taken);
    // The flag is tested last, so a close that does not remount leaves it unset for a later one.
    if (remountIfNeeded && didUnmountDisk && wholeDiskID && !remounted_.testAndSet()) {
        PrivilegedRawDeviceAccess::remountDisk(*wholeDiskID);
    }
}

}  // namespace pelorin
