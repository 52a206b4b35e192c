#pragma once
// Reads and writes that go to the medium rather than the page cache, for timed scans, verifying
// reads and test writes: the stand-ins of F_NOCACHE, F_FULLFSYNC and the block-size and
// block-count device requests.
//
// A descriptor is switched to O_DIRECT when its file system takes it; reads and writes through
// uncachedRead/uncachedWrite then bounce through an aligned buffer whenever the caller's memory,
// offset or length is not aligned. When O_DIRECT is refused (tmpfs, some network and FUSE file
// systems) the descriptor stays buffered and every transfer drops its pages from the cache before
// and after, so repeated reads still reach the device.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "HostPlatform/Devices/DeviceControl.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace host {

enum class CacheMode { direct, dropAfterUse };

// The F_NOCACHE stand-in. Never fails: a descriptor that refuses O_DIRECT stays buffered.
CacheMode disableCache(int fd);
CacheMode cacheMode(int fd);

// disableCache for one operation on a descriptor it may not own: the descriptor's status flags as
// they were are put back when the scope ends, however it ends, so the owner's next ordinary read
// does not meet O_DIRECT's alignment rules.
class UncachedScope {
public:
    explicit UncachedScope(int fd);
    ~UncachedScope();
    UncachedScope(const UncachedScope&) = delete;
    UncachedScope& operator=(const UncachedScope&) = delete;

private:
    int fd_;
    int savedFlags_;  // -1 when they could not be read
};

// As pread/pwrite (bytes moved, or -1 with errno), uncached as above. A short count is possible
// at the end of a source. An unaligned write on an O_DIRECT descriptor reads, patches and writes
// back the blocks it touches, and keeps a regular file's length as a plain write would leave it.
ssize_t uncachedRead(int fd, void* buffer, std::size_t count, std::uint64_t offset);
ssize_t uncachedWrite(int fd, const void* buffer, std::size_t count, std::uint64_t offset);

// Drops the cached pages of [offset, offset + count) (the whole file for a count of 0), widened to
// whole pages; what uncachedRead does around every transfer on a descriptor left buffered.
void dropCachedPages(int fd, std::uint64_t offset, std::size_t count);

// Writes the cached pages of [offset, offset + count) to the device and waits until they are there (the
// data only: fullSync makes a file's metadata reach the medium too). False, with errno, when the write-back
// failed: the kernel tells a descriptor of such an error once, so a sync after this one no longer reports it.
bool writeBackCachedPages(int fd, std::uint64_t offset, std::size_t count);

// The F_FULLFSYNC stand-in: data and metadata reach the medium (fsync flushes the drive cache).
bool fullSync(int fd);

// The DKIOCGETBLOCKSIZE and DKIOCGETBLOCKCOUNT stand-ins: logical block size and number of
// logical blocks of a block device; nothing for any other kind of file, as on the original.
std::optional<std::uint32_t> deviceBlockSize(int fd, DeviceControl& control = DeviceControl::system());
std::optional<std::uint64_t> deviceBlockCount(int fd, DeviceControl& control = DeviceControl::system());

// An uncached descriptor owned for its lifetime.
class UncachedFile {
public:
    enum class Access {
        read,       // an existing file or device, read-only
        readWrite,  // an existing file or device
        createNew,  // a new regular file (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600)
    };

    // Only a regular file or a block device is opened; anything else throws ENOTBLK without waiting on it.
    // Throws std::system_error with the open's errno.
    static UncachedFile open(const std::filesystem::path& path, Access access,
                             DeviceControl& control = DeviceControl::system());
    // Takes over `file`, opened elsewhere (in a folder held open, or by another process), on the same terms: only a
    // regular file or a block device, else ENOTBLK. `shown` names it in messages.
    static UncachedFile adopt(FileDescriptor file, const std::filesystem::path& shown,
                              DeviceControl& control = DeviceControl::system());

    UncachedFile(UncachedFile&& other) noexcept;
    UncachedFile& operator=(UncachedFile&& other) noexcept;
    UncachedFile(const UncachedFile&) = delete;
    UncachedFile& operator=(const UncachedFile&) = delete;
    ~UncachedFile();

    int fd() const { return fd_; }
    CacheMode mode() const { return mode_; }
    // The alignment of memory, offsets and lengths that lets one transfer be one system call: the
    // device's logical block size, at least 4096.
    std::size_t alignment() const { return alignment_; }
    ssize_t read(void* buffer, std::size_t count, std::uint64_t offset) const;
    ssize_t write(const void* buffer, std::size_t count, std::uint64_t offset) const;
    bool sync() const { return fullSync(fd_); }
    // Device: its logical block size and byte size; regular file: the file system's preferred I/O
    // size and the file length. 0 when unknown.
    std::uint32_t blockSize() const;
    std::uint64_t byteSize() const;

private:
    UncachedFile(int fd, CacheMode mode, std::size_t alignment, DeviceControl& control)
        : fd_(fd), mode_(mode), alignment_(alignment), control_(&control) {}
    int fd_ = -1;
    CacheMode mode_ = CacheMode::dropAfterUse;
    std::size_t alignment_ = 0;  // of direct transfers
    DeviceControl* control_ = nullptr;
};

}  // namespace host
