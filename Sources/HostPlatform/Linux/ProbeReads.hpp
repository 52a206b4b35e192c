#pragma once
// The reads of one disk probe. libblkid reads the disk through read(2) and keeps nothing of a read that
// failed, so every prober after it would ask the disk for the same failing sectors again, each time paying
// the disk's error recovery and leaving I/O errors in the kernel's log. While a probe runs, its descriptor's
// reads are served here instead: every 4 KiB block is asked of the disk at most once, and a block that failed
// fails again from memory. The bounds are for failing and crawling media: reads the disk answers at once cost
// nothing against them, so a healthy disk is always read whole; reads that fail or crawl are bounded in number
// and the probe in time, after which its reads fail without reaching the disk. A probe may also be told to give
// way to another probe of the same disk: from then on its reads fail without reaching the disk too.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sys/types.h>
#include <vector>

#include "HostPlatform/KernelLog/ProbeReadRecord.hpp"

namespace host {

struct ProbeReadBounds {
    // Reads that fail, or take `crawling` or longer; reads answered sooner are not counted.
    int slowReads = 32;
    std::chrono::milliseconds time{90'000};
    std::chrono::milliseconds crawling{250};
    // What each partition of the disk's table adds to the bounds: each is probed as a disk of its own.
    int slowReadsPerPartition = 8;
    std::chrono::milliseconds timePerPartition{15'000};

    // The bounds for a disk whose table declares `partitions`.
    ProbeReadBounds forPartitions(std::size_t partitions) const;
};

class ProbeReads {
public:
    static constexpr std::uint64_t kBlock = 4096;

    // Serves the reads of `fd` (a disk opened for reading) from now until destruction. `giveWay`, when given, is
    // asked before each read of the disk whether another probe is to read it instead.
    ProbeReads(int fd, std::uint64_t diskBytes, ProbeReadBounds bounds = {}, std::function<bool()> giveWay = {});
    ~ProbeReads();
    ProbeReads(const ProbeReads&) = delete;
    ProbeReads& operator=(const ProbeReads&) = delete;

    // `length` bytes from `offset` into `out`: the count read (short at the disk's end), or -1 with errno
    // EIO when a block of them failed now or before, or the probe's bounds are spent.
    ssize_t readAt(std::uint64_t offset, void* out, std::size_t length);

    // Whether a read failed, or was refused for the bounds: what the probe found may lack something.
    bool anyFailed() const { return anyFailed_; }
    // Whether the disk failed a read.
    bool diskFailed() const { return diskFailed_; }
    // How many reads were refused for the bounds: the probe stopped before the end.
    int refusedReads() const { return refusedReads_; }
    int slowReads() const { return slowReads_; }
    // Whether the probe gave way to another, and read no more from then on.
    bool gaveWay() const { return gaveWay_; }
    // The reads that failed or crawled, for the record of the probe's reads (their disk is left for the caller).
    const std::vector<ProbeRead>& troubledReads() const { return troubled_; }

    // From now on, the bounds of a disk whose table declares `partitions`.
    void allowFor(std::size_t partitions);

    // The reads of `fd` of a probe running now, if any (the read(2) of the process asks this).
    static ProbeReads* of(int fd);

    // How long the read of a disk under way in this process (one probe at a time) has been waiting; none when no
    // read is under way.
    static std::optional<std::chrono::steady_clock::duration> readUnderWayFor();
    // From now on the time a read began is noted in `clock` (memory shared with another process that watches
    // the reads), 0 while none is under way.
    static void noteReadsIn(std::atomic<std::int64_t>* clock);

private:
    static constexpr std::uint64_t kWindow = 64 * 1024;

    bool fetch(std::uint64_t first, std::uint64_t end);
    bool readBlocks(std::uint64_t firstBlock, std::uint64_t blocks);
    bool isUnread(std::uint64_t block) const;
    bool withinBounds() const;
    bool mayRead();

    int fd_;
    int direct_;
    std::uint64_t diskBytes_;
    ProbeReadBounds base_;
    ProbeReadBounds bounds_;
    std::chrono::steady_clock::time_point started_;
    std::function<bool()> giveWay_;
    bool gaveWay_ = false;
    std::map<std::uint64_t, std::vector<unsigned char>> blocks_;
    std::set<std::uint64_t> failed_;
    int slowReads_ = 0;
    std::vector<ProbeRead> troubled_;
    bool anyFailed_ = false;
    int refusedReads_ = 0;
    bool diskFailed_ = false;
};

}  // namespace host
