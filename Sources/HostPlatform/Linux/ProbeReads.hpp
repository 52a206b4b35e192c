#pragma once
// The reads of one disk probe. libblkid reads the disk through read(2) and keeps nothing of a read that
// failed, so every prober after it would ask the disk for the same failing sectors again, each time paying
// the disk's error recovery and leaving I/O errors in the kernel's log. While a probe runs, its descriptor's
// reads are served here instead: every 4 KiB block is asked of the disk at most once, a block that failed
// fails again from memory, and the probe as a whole reads the disk a bounded number of times within a
// bounded time, after which its reads fail without reaching the disk.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <sys/types.h>
#include <vector>

namespace host {

struct ProbeReadBounds {
    int diskReads = 48;
    std::chrono::milliseconds time{90'000};
};

class ProbeReads {
public:
    static constexpr std::uint64_t kBlock = 4096;

    // Serves the reads of `fd` (a disk opened for reading) from now until destruction.
    ProbeReads(int fd, std::uint64_t diskBytes, ProbeReadBounds bounds = {});
    ~ProbeReads();
    ProbeReads(const ProbeReads&) = delete;
    ProbeReads& operator=(const ProbeReads&) = delete;

    // `length` bytes from `offset` into `out`: the count read (short at the disk's end), or -1 with errno
    // EIO when a block of them failed now or before, or the probe's bounds are spent.
    ssize_t readAt(std::uint64_t offset, void* out, std::size_t length);

    // Whether a read failed, or was refused for the bounds: what the probe found may lack something.
    bool anyFailed() const { return anyFailed_; }
    int diskReads() const { return diskReads_; }

    // The reads of `fd` of a probe running now, if any (the read(2) of the process asks this).
    static ProbeReads* of(int fd);

private:
    static constexpr std::uint64_t kWindow = 64 * 1024;

    bool fetch(std::uint64_t first, std::uint64_t end);
    bool readBlocks(std::uint64_t firstBlock, std::uint64_t blocks);
    bool isUnread(std::uint64_t block) const;
    bool withinBounds() const;

    int fd_;
    int direct_;
    std::uint64_t diskBytes_;
    ProbeReadBounds bounds_;
    std::chrono::steady_clock::time_point started_;
    std::map<std::uint64_t, std::vector<unsigned char>> blocks_;
    std::set<std::uint64_t> failed_;
    int diskReads_ = 0;
    bool anyFailed_ = false;
};

}  // namespace host
