#pragma once
// Writes blocks that the caller's thread makes while earlier blocks are still going down, so the
// disk never waits for the next block to be made and a few writes are in flight at once. Each
// block is one positioned write of a whole aligned buffer; a buffer is handed out again only after
// its write has returned, so what reaches the medium is exactly what the caller made.
//
// The caller's thread makes blocks, submits them and reads the tally (for its progress and its
// cancel checks); writer threads of the writer's own make the write calls.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "DrevonCore/Engine/TestScratchFiles.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"

namespace drevon {

class OverlappedBlockWriter {
public:
    // One whole block at an offset of a file: writeFully in a real run.
    using WriteCall =
        std::function<WriteOutcome(const host::UncachedFile&, const void*, std::size_t, std::uint64_t)>;

    // `writesInFlight` writer threads, and one buffer more than that for the block being made.
    // `alignment` is the files' transfer alignment (UncachedFile::alignment).
    OverlappedBlockWriter(std::size_t blockBytes, std::size_t alignment, std::size_t writesInFlight,
                          WriteCall write = writeFully);
    // Lets the queued writes finish, then joins the writer threads.
    ~OverlappedBlockWriter();
    OverlappedBlockWriter(const OverlappedBlockWriter&) = delete;
    OverlappedBlockWriter& operator=(const OverlappedBlockWriter&) = delete;

    // A free buffer to make the next block in, waiting while every buffer is in flight.
    std::span<std::uint8_t> nextBuffer();
    // Queues the buffer from the last nextBuffer() to be written at `offset` of `file`; the file
    // must stay open until drain() has returned.
    void submit(const host::UncachedFile& file, std::uint64_t offset);
    // Waits until every submitted write has returned.
    void drain();

    // Blocks written whole so far.
    std::int64_t written() const;
    // The errno of the first write that failed, 0 while none has. Once one has, the writes still
    // queued are dropped unwritten.
    int failure() const;

private:
    struct Job {
        std::size_t buffer;
        const host::UncachedFile* file;
        std::uint64_t offset;
    };

    void writeQueued();

    std::size_t blockBytes_;
    WriteCall write_;
    std::vector<std::unique_ptr<pelorin::AlignedBuffer>> buffers_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> free_;  // buffers neither being made nor in flight
    std::size_t making_ = 0;         // the buffer handed out by the last nextBuffer()
    std::deque<Job> queued_;
    std::size_t inFlight_ = 0;  // queued or being written
    std::int64_t written_ = 0;
    int failure_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> writers_;
};

// Drains a writer when it goes out of scope, so a file is never closed under a write of it however
// the loop that fed it is left.
class WritesSettled {
public:
    explicit WritesSettled(OverlappedBlockWriter& writer) : writer_(writer) {}
    ~WritesSettled() { writer_.drain(); }
    WritesSettled(const WritesSettled&) = delete;
    WritesSettled& operator=(const WritesSettled&) = delete;

private:
    OverlappedBlockWriter& writer_;
};

}  // namespace drevon
