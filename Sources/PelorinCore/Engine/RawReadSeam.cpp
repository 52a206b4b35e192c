/*
 * Forwards reads and probes to the operating system and keeps one process-wide pointer that
 * decides which object receives them. While that pointer is null, current() falls back to the
 * shared system() instance. ScopedRawReadSeam swaps the pointer in and later restores the one it
 * replaced, so nested scopes must end in reverse order.
 */
#include "PelorinCore/Engine/RawReadSeam.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "HostPlatform/Devices/UncachedIO.hpp"

namespace pelorin {
namespace {

std::atomic<RawReadSeam*> installed{nullptr};

}  // namespace

ssize_t RawReadSeam::read(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
    ssize_t n = -1;
    // A signal can interrupt the call before a byte arrives, so EINTR is retried; short reads are
    // returned as they are.
    do {
        n = ::pread(fd, buffer, count, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n;
}

bool RawReadSeam::stat(int fd, struct stat& info) { return ::fstat(fd, &info) == 0; }

std::optional<std::uint32_t> RawReadSeam::deviceBlockSize(int fd) { return host::deviceBlockSize(fd); }

std::optional<std::uint64_t> RawReadSeam::deviceBlockCount(int fd) { return host::deviceBlockCount(fd); }

bool RawReadSeam::requiresAlignedMemory(int fd) { return host::cacheMode(fd) == host::CacheMode::direct; }

std::optional<std::pair<std::uint64_t, std::uint64_t>> RawReadSeam::storedStretch(int fd, std::uint64_t offset) {
    struct stat info {};
    if (!stat(fd, info) || info.st_size < 0 || offset >= static_cast<std::uint64_t>(info.st_size)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Both seeks move the descriptor's file position, which pread ignores.
    const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        // ENXIO means no data follows the offset; after any other error the rest of the file
        // counts as stored.
        if (errno == ENXIO) return std::nullopt;
        return std::pair{offset, size};
    }
    const off_t hole = ::lseek(fd, data, SEEK_HOLE);
    const auto end = hole < 0 ? size : static_cast<std::uint64_t>(hole);
    if (end <= static_cast<std::uint64_t>(data)) return std::nullopt;
    return std::pair{static_cast<std::uint64_t>(data), end};
}

RawReadSeam& RawReadSeam::system() {
    static RawReadSeam instance;
    return instance;
}

RawReadSeam& RawReadSeam::current() {
    RawReadSeam* seam = installed.load(std::memory_order_acquire);
    return seam != nullptr ? *seam : system();
}

ScopedRawReadSeam::ScopedRawReadSeam(RawReadSeam& seam)
    : previous_(installed.exchange(&seam, std::memory_order_acq_rel)) {}

ScopedRawReadSeam::~ScopedRawReadSeam() { installed.store(previous_, std::memory_order_release); }

}  // namespace pelorin
