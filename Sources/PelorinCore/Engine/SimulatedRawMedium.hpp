#pragma once
// A read seam that makes image files behave like failing or differently formatted disks, so scans,
// carving and imaging can be exercised on bad sectors and 4 KiB sectors without root.

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "PelorinCore/Engine/RawReadSeam.hpp"

namespace pelorin {

class SimulatedRawMedium : public RawReadSeam {
public:
    struct Read {
        std::uint64_t offset;
        std::size_t count;
        bool operator==(const Read&) const = default;
    };

    // Every descriptor turns into a raw disk with sectors of `blockSize` bytes: it reports itself as
    // a block device of that sector size (and of its file's length), and a read whose offset, length
    // or memory is not aligned to the sector fails with EINVAL, as on an uncached raw disk.
    void presentAsDevice(std::uint32_t blockSize);
    // A read that touches [offset, offset + length) fails with `error`, as one over an unreadable
    // sector does.
    void failReads(std::uint64_t offset, std::uint64_t length, int error = EIO);
    // Every read asked of the medium so far, failed ones included, in order.
    std::vector<Read> reads() const;

    ssize_t read(int fd, void* buffer, std::size_t count, std::uint64_t offset) override;
    bool stat(int fd, struct stat& info) override;
    std::optional<std::uint32_t> deviceBlockSize(int fd) override;
    std::optional<std::uint64_t> deviceBlockCount(int fd) override;
    bool requiresAlignedMemory(int fd) override;

private:
    struct BadRange {
        std::uint64_t offset;
        std::uint64_t length;
        int error;
    };

    mutable std::mutex mutex_;
    std::optional<std::uint32_t> sectorSize_;
    std::vector<BadRange> badRanges_;
    std::vector<Read> reads_;
};

}  // namespace pelorin
