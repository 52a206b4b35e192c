/*
 * Stands between raw readers and real files and plays a faulty or large-sector disk. Each read is
 * first logged, then checked for sector alignment and against the bad ranges, and only one that
 * passes both reaches RawReadSeam. Once a sector size is set, the device queries answer from it;
 * until then they pass through. The mutex guards the settings and the log, and is released before
 * the underlying read so that slow reads do not block each other.
 */
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"

#include <cerrno>

namespace pelorin {
namespace {

bool overlaps(std::uint64_t a, std::uint64_t aLength, std::uint64_t b, std::uint64_t bLength) {
    if (aLength == 0 || bLength == 0) return false;
    // Subtracting the smaller start from the larger avoids a sum that could overflow. Ranges that
    // only touch do not overlap: 0 with length 512 against 512 gives 512 < 512, false.
    return a <= b ? b - a < aLength : a - b < bLength;
}

}  // namespace

void SimulatedRawMedium::presentAsDevice(std::uint32_t blockSize) {
    std::lock_guard lock(mutex_);
    sectorSize_ = blockSize;
}

void SimulatedRawMedium::failReads(std::uint64_t offset, std::uint64_t length, int error) {
    std::lock_guard lock(mutex_);
    badRanges_.push_back({offset, length, error});
}

std::vector<SimulatedRawMedium::Read> SimulatedRawMedium::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

ssize_t SimulatedRawMedium::read(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
    int failure = 0;
    {
        std::lock_guard lock(mutex_);
        reads_.push_back({offset, count});
        if (sectorSize_ && *sectorSize_ > 0) {
            const auto sector = *sectorSize_;
            if (offset % sector != 0 || count % sector != 0 || reinterpret_cast<std::uintptr_t>(buffer) % sector != 0) {
                failure = EINVAL;
            }
        }
        for (const auto& bad : badRanges_) {
            // A misaligned read keeps its EINVAL even over a bad range, and among overlapping bad
            // ranges the first one added decides the error.
            if (failure == 0 && overlaps(offset, count, bad.offset, bad.length)) {
                failure = bad.error;
            }
        }
    }
    if (failure != 0) {
        // Set last, after the lock is released, so nothing in between can overwrite it.
        errno = failure;
        return -1;
    }
    return RawReadSeam::read(fd, buffer, count, offset);
}

bool SimulatedRawMedium::stat(int fd, struct stat& info) {
    if (!RawReadSeam::stat(fd, info)) return false;
    std::lock_guard lock(mutex_);
    if (sectorSize_) {
        // A raw disk node has no length of its own; its size comes from the block requests.
        info.st_mode = (info.st_mode & ~S_IFMT) | S_IFBLK;
        info.st_size = 0;
    }
    return true;
}

std::optional<std::uint32_t> SimulatedRawMedium::deviceBlockSize(int fd) {
    {
        std::lock_guard lock(mutex_);
        if (sectorSize_) return sectorSize_;
    }
    return RawReadSeam::deviceBlockSize(fd);
}

std::optional<std::uint64_t> SimulatedRawMedium::deviceBlockCount(int fd) {
    std::optional<std::uint32_t> sector;
    {
        std::lock_guard lock(mutex_);
        sector = sectorSize_;
    }
    if (!sector) return RawReadSeam::deviceBlockCount(fd);
    struct stat info {};
    // Asks the base class for the length, because this class's own stat reports 0 for a device. A
    // trailing partial sector is not counted: 10,000 bytes in sectors of 4,096 give 2.
    if (*sector == 0 || !RawReadSeam::stat(fd, info) || info.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size) / *sector;
}

bool SimulatedRawMedium::requiresAlignedMemory(int fd) {
    {
        std::lock_guard lock(mutex_);
        if (sectorSize_) return true;
    }
    return RawReadSeam::requiresAlignedMemory(fd);
}

}  // namespace pelorin
