/*
 * Turns reads of any position and length into requests that raw disks accept, and decodes integers
 * from bytes. At the centre, preadAligned settles a block size, reads straight into the caller's
 * memory when alignment allows, and otherwise goes through bouncedRead and a buffer kept per
 * thread. The wrappers preadUncached and readBytes add cache dropping and a vector result. The
 * pread functions report failure as a negative count with errno, so cleanup after a read has to
 * preserve errno. Finding a size may move the descriptor's file position to the start.
 */
#include "PelorinCore/Engine/RawSourceReader.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "PelorinCore/Engine/RawReadSeam.hpp"

namespace pelorin::RawSourceReader {
namespace {

constexpr std::uint32_t smallestBlock = 512;
constexpr std::uint32_t largestBlock = 65'536;
constexpr std::int64_t fallbackDeviceBlock = 4096;
constexpr std::uint64_t retryAlignment = 4096;

// Aligned operator new needs a power of two, so any other block size gets 4096. A block of 512
// also gives 4096, while 65,536 keeps its own value.
std::size_t bufferAlignment(std::uint64_t block) {
    return std::has_single_bit(block) ? std::max<std::size_t>(block, 4096) : 4096;
}

// With 1000 and 512, (1000 + 511) / 512 is 2, giving 1024. The multiple must not be 0, and the sum
// must fit in 64 bits.
std::uint64_t roundUp(std::uint64_t value, std::uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// The bounce buffer of a thread's unaligned reads: grown as they need and kept, since a fresh,
// cleared buffer for every read cost about as much as the read itself (its pages faulted in and
// zeroed each time). Nothing of it is handed on but what a read delivered into it. One grown past
// `largestKept` for a single large read is let go after it.
class BounceBuffer {
public:
    BounceBuffer() = default;
    BounceBuffer(const BounceBuffer&) = delete;
    BounceBuffer& operator=(const BounceBuffer&) = delete;
    ~BounceBuffer() { release(); }

    // Growing discards the old contents. The fields are cleared before the allocation, so a
    // throwing operator new leaves an empty buffer rather than a dangling pointer. The result is
    // valid until the next reserve or trim that releases it.
    std::uint8_t* reserve(std::size_t size, std::size_t alignment) {
        if (size > size_ || alignment > alignment_) {
            release();
            data_ = static_cast<std::uint8_t*>(::operator new(size, std::align_val_t{alignment}));
            size_ = size;
            alignment_ = alignment;
        }
        return data_;
    }

    void trim() {
        constexpr std::size_t largestKept = 16 * 1024 * 1024;
        if (size_ > largestKept) release();
    }

private:
    void release() {
        // Aligned delete must be given the same alignment as the matching new, hence alignment_ is
        // kept beside the pointer.
        if (data_ != nullptr) ::operator delete(data_, std::align_val_t{alignment_});
        data_ = nullptr;
        size_ = 0;
        alignment_ = 0;
    }

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t alignment_ = 0;
};

// Reads the whole blocks around [start + lead, start + lead + count) and hands on the part asked for.
std::int64_t bouncedRead(RawReadSeam& seam, int fd, void* into, std::uint64_t count, std::uint64_t start,
                         std::uint64_t lead, std::uint64_t block) {
    thread_local BounceBuffer bounce;
    // For 100 bytes at offset 1000 with 512-byte blocks, start is 512 and lead 488, so 588 rounds
    // up to a span of 1024 and the copy begins at buffer + 488.
    const std::uint64_t span = roundUp(count + lead, block);
    std::uint8_t* buffer = bounce.reserve(span, bufferAlignment(block));
    const ssize_t n = seam.read(fd, buffer, span, start);
    const int error = errno;
    std::uint64_t delivered = 0;
    // The read may end within the lead, which delivers nothing: with a lead of 488, 300 bytes read
    // give 0 and 500 give 12. The test also keeps the subtraction from wrapping.
    if (n > 0 && static_cast<std::uint64_t>(n) > lead) {
        delivered = std::min<std::uint64_t>(static_cast<std::uint64_t>(n) - lead, count);
        std::memcpy(into, buffer + lead, delivered);
    }
    bounce.trim();
    if (n < 0) {
        errno = error;  // releasing the buffer must not lose the read's error
        return n;
    }
    return static_cast<std::int64_t>(delivered);
}

}  // namespace

std::int64_t blockSize(int fd) {
    auto& seam = RawReadSeam::current();
    // A reported size outside the limits or not a power of two is ignored, and the file type
    // decides instead.
    if (const auto reported = seam.deviceBlockSize(fd);
        reported && *reported >= smallestBlock && *reported <= largestBlock && std::has_single_bit(*reported)) {
        return *reported;
    }
    struct stat info {};
    if (!seam.stat(fd, info)) return 0;
    return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? fallbackDeviceBlock : 0;
}

std::uint64_t measureByteSize(int fd) {
    auto& seam = RawReadSeam::current();
    struct stat info {};
    // Devices commonly report an st_size of 0, so only a positive value is accepted before the
    // device itself is asked.
    if (seam.stat(fd, info) && info.st_size > 0) return static_cast<std::uint64_t>(info.st_size);

    const auto size = seam.deviceBlockSize(fd);
    const auto count = seam.deviceBlockCount(fd);
    // Dividing the maximum by the block size shows beforehand whether the product would overflow
    // 64 bits.
    if (size && count && *size > 0 && *count > 0 && *count <= std::numeric_limits<std::uint64_t>::max() / *size) {
        return *count * *size;
    }

    // Last resort: seek to the end and take the position. Afterwards the descriptor stands at 0,
    // not where it was before.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return 0;
    ::lseek(fd, 0, SEEK_SET);
    return static_cast<std::uint64_t>(end);
}

bool isDevice(int fd) {
    struct stat info {};
    return RawReadSeam::current().stat(fd, info) && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode));
}

std::int64_t preadAligned(int fd, void* into, std::int64_t count, std::uint64_t offset,
                          std::optional<std::int64_t> blockSizeHint) {
    if (count < 1) return 0;
    auto& seam = RawReadSeam::current();
    const std::int64_t resolved = blockSizeHint ? *blockSizeHint : blockSize(fd);
    const auto wanted = static_cast<std::uint64_t>(count);

    if (resolved >= 1) {
        const auto block = static_cast<std::uint64_t>(resolved);
        const bool memoryAligned = reinterpret_cast<std::uintptr_t>(into) % block == 0;
        // Memory alignment matters only where the seam demands it, and the seam is asked only if
        // the pointer is misaligned. Offset and count must be whole blocks in either case.
        if (offset % block == 0 && wanted % block == 0 && (memoryAligned || !seam.requiresAlignedMemory(fd))) {
            return seam.read(fd, into, wanted, offset);
        }
        const std::uint64_t start = offset - offset % block;
        return bouncedRead(seam, fd, into, wanted, start, offset - start, block);
    }

    // With no known block size the request goes out unchanged, and only EINVAL leads to the
    // bounced retry; other errors return at once.
    const ssize_t direct = seam.read(fd, into, wanted, offset);
    if (direct >= 0 || errno != EINVAL) return direct;
    // Raw disks refuse misaligned reads with EINVAL: try once more on 4 KiB boundaries.
    const std::uint64_t start = offset & ~(retryAlignment - 1);
    return bouncedRead(seam, fd, into, wanted, start, offset - start, retryAlignment);
}

std::int64_t preadUncached(int fd, host::CacheMode mode, void* into, std::int64_t count, std::uint64_t offset,
                           std::optional<std::int64_t> blockSizeHint) {
    if (mode == host::CacheMode::direct || count < 1) return preadAligned(fd, into, count, offset, blockSizeHint);
    const auto span = static_cast<std::size_t>(count);
    host::dropCachedPages(fd, offset, span);
    const std::int64_t n = preadAligned(fd, into, count, offset, blockSizeHint);
    // Dropping pages may change errno, so the read's value is saved and put back for the caller.
    const int error = errno;
    host::dropCachedPages(fd, offset, span);
    errno = error;
    return n;
}

std::optional<std::vector<std::uint8_t>> readBytes(int fd, std::uint64_t offset, std::int64_t count, bool exact,
                                                   std::optional<std::int64_t> blockSizeHint) {
    if (count < 1) return std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    const std::int64_t n = preadAligned(fd, bytes.data(), count, offset, blockSizeHint);
    if (exact) {
        // One read has to deliver everything; a short result is not continued.
        if (n != count) return std::nullopt;
        return bytes;
    }
    if (n < 1) return std::nullopt;
    // Cuts off the zero-filled tail that a short read did not reach.
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

namespace {

// Subtracts from the size instead of adding to `at`, which could overflow; the earlier tests keep
// the difference from wrapping. In 10 bytes, a width of 4 fits at 6 but not at 7.
bool inside(std::span<const std::uint8_t> bytes, std::int64_t at, std::size_t width) {
    return at >= 0 && static_cast<std::uint64_t>(at) <= bytes.size() && bytes.size() - at >= width;
}

}  // namespace

std::uint16_t readUInt16LE(std::span<const std::uint8_t> b, std::int64_t at) {
    if (!inside(b, at, 2)) return 0;
    // The bytes 34 12 give 0x1234. Both are promoted to int before the shift, so no bits are lost.
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint16_t readUInt16BE(std::span<const std::uint8_t> b, std::int64_t at) {
    if (!inside(b, at, 2)) return 0;
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

std::uint32_t readUInt32LE(std::span<const std::uint8_t> b, std::int64_t at) {
    if (!inside(b, at, 4)) return 0;
    // Each byte is widened to unsigned first, because shifting a promoted int by 24 could reach
    // the sign bit.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint32_t readUInt32BE(std::span<const std::uint8_t> b, std::int64_t at) {
    if (!inside(b, at, 4)) return 0;
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}

std::uint64_t readUInt64LE(std::span<const std::uint8_t> b, std::int64_t at) {
    // Checking all 8 bytes here keeps a value that is cut off in its upper half from coming back
    // half loaded.
    if (!inside(b, at, 8)) return 0;
    return static_cast<std::uint64_t>(readUInt32LE(b, at)) | static_cast<std::uint64_t>(readUInt32LE(b, at + 4)) << 32;
}

std::uint64_t readUInt64BE(std::span<const std::uint8_t> b, std::int64_t at) {
    if (!inside(b, at, 8)) return 0;
    return static_cast<std::uint64_t>(readUInt32BE(b, at)) << 32 | static_cast<std::uint64_t>(readUInt32BE(b, at + 4));
}

}  // namespace pelorin::RawSourceReader
