/*
 * Moves bytes to and from files and block devices while keeping the page cache out of the way.
 * Transfers end in readAs or writeAs, which take a cache mode and an alignment: in direct mode an
 * aligned request is one system call and any other goes through an aligned bounce buffer, while in
 * the other mode a buffered call is combined with dropping its pages. The free functions ask the
 * descriptor for both values on every call. UncachedFile settles them once in adopt, where open
 * also ends, so O_DIRECT must not be changed on its descriptor afterwards.
 */
#include "HostPlatform/Devices/UncachedIO.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

namespace host {

namespace {

// Memory, offsets and lengths of O_DIRECT transfers on regular files are kept to this alignment;
// it satisfies every file system in use. Block devices use their logical block size when larger.
constexpr std::size_t fileAlignment = 4096;

// Memory from aligned_alloc must go back through free, not delete.
struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

// Zeroed so that bytes a short read leaves untouched are zeros rather than old heap contents. The
// size must be a multiple of the alignment, which coveringSpan sees to; a failed allocation gives
// a null buffer.
AlignedBuffer alignedZeroed(std::size_t alignment, std::size_t size) {
    auto* raw = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, size));
    if (raw != nullptr) std::memset(raw, 0, size);
    return AlignedBuffer(raw);
}

// A device with 512-byte blocks still gets 4096, one with 8192-byte blocks gets 8192. A failed
// query falls back to 4096.
std::size_t directAlignment(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode)) {
        if (const auto size = deviceBlockSize(fd); size && *size > fileAlignment) return *size;
    }
    return fileAlignment;
}

// O_DIRECT may refuse a transfer with EINVAL when just one of the three is off, so all must hold.
bool aligned(const void* buffer, std::size_t count, std::uint64_t offset, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(buffer) % alignment == 0 && count % alignment == 0 &&
           offset % alignment == 0;
}

struct Span {
    std::uint64_t start = 0;  // first byte, aligned
    std::size_t lead = 0;     // bytes from start to the caller's offset
    std::size_t length = 0;   // aligned length covering the caller's range
};

// Widens a range to whole blocks. With alignment 4096, 300 bytes at offset 8000 give start 4096,
// lead 3904, needed 4204 and so length 8192.
Span coveringSpan(std::size_t count, std::uint64_t offset, std::size_t alignment) {
    Span span;
    span.start = offset - offset % alignment;
    span.lead = static_cast<std::size_t>(offset - span.start);
    const std::size_t needed = span.lead + count;
    span.length = (needed + alignment - 1) / alignment * alignment;
    return span;
}

ssize_t bouncedRead(int fd, void* buffer, std::size_t count, std::uint64_t offset, std::size_t alignment) {
    const Span span = coveringSpan(count, offset, alignment);
    auto bounce = alignedZeroed(alignment, span.length);
    if (!bounce) {
        errno = ENOMEM;
        return -1;
    }
    const ssize_t n = ::pread(fd, bounce.get(), span.length, static_cast<off_t>(span.start));
    if (n < 0) return n;
    // The source ended at or before the caller's offset, which a plain pread reports as 0.
    if (static_cast<std::size_t>(n) <= span.lead) return 0;
    // Leaves out the lead and the padding behind the range: with lead 3904 and count 300, n of
    // 4000 delivers 96 bytes and n of 8192 delivers 300.
    const std::size_t delivered = std::min(static_cast<std::size_t>(n) - span.lead, count);
    std::memcpy(buffer, bounce.get() + span.lead, delivered);
    return static_cast<ssize_t>(delivered);
}

// Read, patch and write back the aligned blocks around an unaligned write. Two such writes to the
// same block at once can lose one another's bytes; callers write each region from one thread.
ssize_t bouncedWrite(int fd, const void* buffer, std::size_t count, std::uint64_t offset, std::size_t alignment) {
    struct stat st{};
    // The length has to be taken before the write, since afterwards it may already include the
    // padding.
    if (::fstat(fd, &st) != 0) return -1;
    const Span span = coveringSpan(count, offset, alignment);
    auto bounce = alignedZeroed(alignment, span.length);
    if (!bounce) {
        errno = ENOMEM;
        return -1;
    }
    // Whatever lies past the end of the file stays zero in the buffer, so a gap before the
    // caller's offset reads as zeros, as after a plain write. The descriptor must allow reading as
    // well as writing.
    if (::pread(fd, bounce.get(), span.length, static_cast<off_t>(span.start)) < 0) return -1;
    std::memcpy(bounce.get() + span.lead, buffer, count);
    const ssize_t written = ::pwrite(fd, bounce.get(), span.length, static_cast<off_t>(span.start));
    if (written < 0) return written;
    if (S_ISREG(st.st_mode)) {
        // The padding past the caller's end must not lengthen the file.
        const auto wanted = std::max<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), offset + count);
        // A 5000-byte file given 300 bytes at 8000 is written up to 12288 and then cut to 8300.
        if (span.start + span.length > wanted && ::ftruncate(fd, static_cast<off_t>(wanted)) != 0) return -1;
    }
    // Reports only the caller's own bytes, not the lead and padding written along with them.
    if (static_cast<std::size_t>(written) <= span.lead) return 0;
    return static_cast<ssize_t>(std::min(static_cast<std::size_t>(written) - span.lead, count));
}

// The transfers proper, for a descriptor whose mode and alignment are known: an UncachedFile
// learns them once at open, so its timed reads are one system call like anyone else's.
ssize_t readAs(int fd, CacheMode mode, std::size_t alignment, void* buffer, std::size_t count, std::uint64_t offset) {
    // A count of 0 must stop here, because dropCachedPages takes it to mean the whole file.
    if (count == 0) return 0;
    if (mode == CacheMode::direct) {
        if (aligned(buffer, count, offset, alignment)) return ::pread(fd, buffer, count, static_cast<off_t>(offset));
        return bouncedRead(fd, buffer, count, offset, alignment);
    }
    // Dropping first lets the read go to the device instead of being met from memory; dropping
    // again afterwards keeps its own pages from serving the next one.
    dropCachedPages(fd, offset, count);
    const ssize_t n = ::pread(fd, buffer, count, static_cast<off_t>(offset));
    // The caller must see the errno of pread, whatever the second drop does to it.
    const int saved = errno;
    dropCachedPages(fd, offset, count);
    errno = saved;
    return n;
}

ssize_t writeAs(int fd, CacheMode mode, std::size_t alignment, const void* buffer, std::size_t count,
                std::uint64_t offset) {
    if (count == 0) return 0;
    if (mode == CacheMode::direct) {
        if (aligned(buffer, count, offset, alignment)) {
            return ::pwrite(fd, buffer, count, static_cast<off_t>(offset));
        }
        return bouncedWrite(fd, buffer, count, offset, alignment);
    }
    const ssize_t n = ::pwrite(fd, buffer, count, static_cast<off_t>(offset));
    // Writing nothing also stops here, because sync_file_range takes a length of 0 to mean up to
    // the end of the file.
    if (n <= 0) return n;
    // Write through to the device before dropping the pages, as an uncached write would, and fail as it would.
    if (!writeBackCachedPages(fd, offset, static_cast<std::size_t>(n))) return -1;
    dropCachedPages(fd, offset, static_cast<std::size_t>(n));
    return n;
}

// Buffered transfers ignore the alignment, so the device is asked only in direct mode.
std::size_t alignmentFor(int fd, CacheMode mode) {
    return mode == CacheMode::direct ? directAlignment(fd) : fileAlignment;
}

}  // namespace

void dropCachedPages(int fd, std::uint64_t offset, std::size_t count) {
    // The kernel keeps pages the range only partly covers.
    const std::uint64_t start = offset - offset % fileAlignment;
    // For 4000 bytes at offset 5000, start is 4096 and 9000 rounds up to 12288, so 8192 bytes are
    // advised. An advised length of 0 runs to the end of the file.
    const std::uint64_t end = count == 0 ? 0 : (offset + count + fileAlignment - 1) / fileAlignment * fileAlignment;
    ::posix_fadvise(fd, static_cast<off_t>(start), static_cast<off_t>(count == 0 ? 0 : end - start),
                    POSIX_FADV_DONTNEED);
}

// Together the flags wait for writes already under way, start writing the remaining dirty pages
// and wait for those too. Without the final wait, a failure of the new writes could go unseen
// here.
bool writeBackCachedPages(int fd, std::uint64_t offset, std::size_t count) {
    return ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(count),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0;
}

CacheMode cacheMode(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // Flags that cannot be read count as the buffered mode, which makes no demands on alignment.
    return flags >= 0 && (flags & O_DIRECT) != 0 ? CacheMode::direct : CacheMode::dropAfterUse;
}

CacheMode disableCache(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // The result of setting the flag is not looked at; cacheMode reads the flags again and shows
    // whether O_DIRECT was taken.
    if (flags >= 0 && (flags & O_DIRECT) == 0) ::fcntl(fd, F_SETFL, flags | O_DIRECT);
    const CacheMode mode = cacheMode(fd);
    if (mode == CacheMode::dropAfterUse) dropCachedPages(fd, 0, 0);  // whole file
    return mode;
}

// The flags are saved in the initialiser list, before disableCache changes them. They belong to
// the open file description, so duplicates of the descriptor see the change as well.
UncachedScope::UncachedScope(int fd) : fd_(fd), savedFlags_(::fcntl(fd, F_GETFL)) { disableCache(fd); }

UncachedScope::~UncachedScope() {
    if (savedFlags_ >= 0 && ::fcntl(fd_, F_GETFL) != savedFlags_) ::fcntl(fd_, F_SETFL, savedFlags_);
}

ssize_t uncachedRead(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
    const CacheMode mode = cacheMode(fd);
    return readAs(fd, mode, alignmentFor(fd, mode), buffer, count, offset);
}

ssize_t uncachedWrite(int fd, const void* buffer, std::size_t count, std::uint64_t offset) {
    const CacheMode mode = cacheMode(fd);
    return writeAs(fd, mode, alignmentFor(fd, mode), buffer, count, offset);
}

bool fullSync(int fd) { return ::fsync(fd) == 0; }

std::optional<std::uint32_t> deviceBlockSize(int fd, DeviceControl& control) {
    int size = 0;
    // Regular files do not answer this request, which is how blockSize and byteSize come to fall
    // back on fstat.
    if (control.control(fd, BLKSSZGET, &size) != 0 || size <= 0) return std::nullopt;
    return static_cast<std::uint32_t>(size);
}

std::optional<std::uint64_t> deviceBlockCount(int fd, DeviceControl& control) {
    const auto blockSize = deviceBlockSize(fd, control);
    std::uint64_t bytes = 0;
    if (!blockSize || control.control(fd, BLKGETSIZE64, &bytes) != 0) return std::nullopt;
    // A device of 1 GiB with 512-byte blocks gives 2097152.
    return bytes / *blockSize;
}

UncachedFile UncachedFile::open(const std::filesystem::path& path, Access access, DeviceControl& control) {
    int flags = O_CLOEXEC;
    switch (access) {
        case Access::read:
            flags |= O_RDONLY;
            break;
        case Access::readWrite:
            flags |= O_RDWR;
            break;
        case Access::createNew:
            // O_EXCL fails when the name exists, even as a symbolic link, so an existing file is
            // never taken for the new one.
            flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
            break;
    }
    // Not blocking on the open and checked by type, so a FIFO or terminal found where a file was expected is
    // refused instead of waited on.
    FileDescriptor file(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0600));
    if (!file.isOpen()) throw std::system_error(errno, std::generic_category(), "open " + path.string());
    return adopt(std::move(file), path, control);
}

UncachedFile UncachedFile::adopt(FileDescriptor file, const std::filesystem::path& shown, DeviceControl& control) {
    const int fd = file.get();
    struct stat st {};
    // Each errno is copied at once, before another call can change it. O_NONBLOCK served only the
    // open and is cleared once the type is known to be right.
    int refusal = 0;
    if (::fstat(fd, &st) != 0) {
        refusal = errno;
    } else if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        refusal = ENOTBLK;
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        refusal = errno;
    }
    if (refusal != 0) throw std::system_error(refusal, std::generic_category(), "open " + shown.string());
    // The mode comes first because the alignment depends on it.
    const CacheMode mode = disableCache(fd);
    // Until release() the descriptor belongs to `file`; from here the UncachedFile closes it.
    return UncachedFile(file.release(), mode, alignmentFor(fd, mode), control);
}

// The -1 left in the source tells its destructor that there is nothing to close.
UncachedFile::UncachedFile(UncachedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), mode_(other.mode_), alignment_(other.alignment_), control_(other.control_) {}

UncachedFile& UncachedFile::operator=(UncachedFile&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        mode_ = other.mode_;
        alignment_ = other.alignment_;
        control_ = other.control_;
    }
    return *this;
}

UncachedFile::~UncachedFile() {
    if (fd_ >= 0) ::close(fd_);
}

ssize_t UncachedFile::read(void* buffer, std::size_t count, std::uint64_t offset) const {
    return readAs(fd_, mode_, alignment_, buffer, count, offset);
}

ssize_t UncachedFile::write(const void* buffer, std::size_t count, std::uint64_t offset) const {
    return writeAs(fd_, mode_, alignment_, buffer, count, offset);
}

std::uint32_t UncachedFile::blockSize() const {
    if (const auto size = deviceBlockSize(fd_, *control_)) return *size;
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_blksize <= 0) return 0;
    return static_cast<std::uint32_t>(st.st_blksize);
}

std::uint64_t UncachedFile::byteSize() const {
    // fstat gives no length for a block device, so the device requests are tried first.
    if (const auto count = deviceBlockCount(fd_, *control_)) {
        if (const auto size = deviceBlockSize(fd_, *control_)) return *count * *size;
    }
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace host
