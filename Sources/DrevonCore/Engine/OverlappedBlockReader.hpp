#pragma once
// Reads whole blocks ahead of the caller, so the disk always has the next reads queued while the
// caller checks the block before them: each block is one positioned read of a whole aligned buffer
// on a reader thread, a few of them in flight at once, and the caller takes the blocks in the order
// it asked for them. A buffer is read into again only after the caller has moved past it.
//
// The reader holds the files it reads until their reads have returned. Reads the caller never took
// (a run that is given up) are dropped when the reader goes.

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"

namespace drevon {

class OverlappedBlockReader {
public:
    // One block at an offset of a file, as pread: bytes read, or -1 with errno. UncachedFile::read in a real run.
    using ReadCall = std::function<ssize_t(const host::UncachedFile&, void*, std::size_t, std::uint64_t)>;

    struct Block {
        std::span<std::uint8_t> bytes;  // what the read returned, the caller's until the next call of next()
        ssize_t got = -1;               // what the read call returned
        int error = 0;                  // the read's errno when it failed
    };

    // `readsInFlight` reader threads, and one buffer more than that for the block the caller holds.
    // `alignment` is the files' transfer alignment (UncachedFile::alignment).
    OverlappedBlockReader(std::size_t blockBytes, std::size_t alignment, std::size_t readsInFlight,
                          ReadCall read = readBlock);
    // Drops the reads not started yet, waits for those in flight, then joins the reader threads.
    ~OverlappedBlockReader();
    OverlappedBlockReader(const OverlappedBlockReader&) = delete;
    OverlappedBlockReader& operator=(const OverlappedBlockReader&) = delete;

    // Takes the file over and queues the reads of its first `bytes` bytes, in order, a block at a time
    // (the last one shorter when `bytes` is not a whole number of blocks).
    void readFile(host::UncachedFile file, std::uint64_t bytes);
    // The next block queued, in order, once its read has returned. Hands the block taken before back
    // to be read into again. Only called while a queued block has not been taken.
    Block next();
    // Forgets the reads queued and not started, waits for those in flight and hands every buffer back, the
    // caller's too: the files taken over so far are done with, and the next readFile starts afresh.
    void dropQueued();

    static ssize_t readBlock(const host::UncachedFile& file, void* buffer, std::size_t count, std::uint64_t offset);

private:
    struct Job {
        const host::UncachedFile* source = nullptr;
        std::uint64_t offset = 0;
        std::size_t count = 0;
        std::size_t buffer = 0;
        bool started = false;
        std::optional<ssize_t> got;  // set once the read has returned
        int error = 0;
    };

    void readQueued();

    std::size_t blockBytes_;
    ReadCall read_;
    std::vector<std::unique_ptr<pelorin::AlignedBuffer>> buffers_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> free_;             // buffers neither being read into nor held by the caller
    std::deque<host::UncachedFile> files_;      // every file taken over
    std::deque<Job> jobs_;                      // queued, in flight or done, the next to be taken first
    std::optional<std::size_t> held_;           // the buffer of the block the caller took last
    bool stopping_ = false;
    std::vector<std::thread> readers_;
};

}  // namespace drevon
