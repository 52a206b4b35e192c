#pragma once
// Writes blocks that the caller's thread makes while earlier blocks are still going down, so the
// disk never waits for the next block to be made. Each block is one positioned write of a whole
// buffer; a buffer is handed out again only after its write has returned, so what reaches the medium
// is exactly what the caller made.
//
// The writes go through the page cache, which lets the kernel gather them into large requests with
// many in flight, and the writer holds the files it writes: once the caller has ended a file and its
// writes have returned, a flusher thread of the writer's own forces it to the medium and drops its
// cached pages, while the caller goes on with the next file. No write waits for a flush; a new file
// waits only while `filesFlushing` ended files are still being flushed, which bounds what is written
// but not yet on the medium.
//
// The caller's thread makes blocks, submits them and reads the tally (for its progress and its
// cancel checks); writer threads of the writer's own make the write calls and the flushes, with the
// rights of the user the test is run for when root runs it for one.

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

#include "DrevonCore/Engine/TestScratchFiles.hpp"
#include "HostPlatform/ActingAsUser.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/InvokingUser.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"

namespace drevon {

// Forces a file's data and metadata to the medium, then drops its cached pages, so that what is read
// back later comes from the medium: 0, or the errno of the flush that failed.
int flushToMedium(const host::FileDescriptor& file);

// The first write of a writer's files that failed, and where.
struct BlockWriteFailure {
    enum class Step {
        write,      // the block's write call
        writeBack,  // the file's cached data on its way to the medium
        flush,      // the flush that ends a file
    };
    int error = 0;              // errno
    std::size_t file = 0;       // how many files were started before it
    std::uint64_t offset = 0;   // in the file: of the block, or of the stretch written back; 0 for a flush
    Step step = Step::write;

    bool operator==(const BlockWriteFailure&) const = default;
};

class OverlappedBlockWriter {
public:
    // One whole block at an offset of a file: writeThroughCache in a real run.
    using WriteCall =
        std::function<WriteOutcome(const host::FileDescriptor&, const void*, std::size_t, std::uint64_t)>;
    // The flush of a file whose writes have all returned: flushToMedium in a real run.
    using FlushCall = std::function<int(const host::FileDescriptor&)>;

    // `writesInFlight` writer threads, and one buffer more than that for the block being made. With `user`, the
    // writes and the flushes are made with that user's rights (host::ThreadActingAsUser).
    OverlappedBlockWriter(std::size_t blockBytes, std::size_t writesInFlight, std::size_t filesFlushing,
                          WriteCall write = writeThroughCache, FlushCall flush = flushToMedium,
                          std::optional<host::UserCredentials> user = std::nullopt);
    // Lets the queued writes and flushes finish, then joins the threads. Files not flushed by then
    // are closed unflushed: only a run that is given up leaves the writer without finish().
    ~OverlappedBlockWriter();
    OverlappedBlockWriter(const OverlappedBlockWriter&) = delete;
    OverlappedBlockWriter& operator=(const OverlappedBlockWriter&) = delete;

    // Takes the file over, once fewer than `filesFlushing` ended files wait for their flush; submit()
    // and endFile() name it by what this returns, valid until it is flushed.
    const host::FileDescriptor& startFile(host::FileDescriptor file);
    // A free buffer to make the next block in, waiting while every buffer is in flight.
    std::span<std::uint8_t> nextBuffer();
    // Queues the buffer from the last nextBuffer() to be written at `offset` of a file started.
    void submit(const host::FileDescriptor& file, std::uint64_t offset);
    // No more blocks for the file: it is flushed once its writes have returned.
    void endFile(const host::FileDescriptor& file);
    // Waits until every file started has been ended, written and flushed.
    void finish();

    // Blocks written whole so far.
    std::int64_t written() const;
    // The first write, write-back or flush that failed; none while none has. Once one has, the
    // writes and flushes still queued are dropped.
    std::optional<BlockWriteFailure> failure() const;

private:
    struct File {
        host::FileDescriptor descriptor;
        std::size_t number = 0;  // files started before it
        std::size_t writesInFlight = 0;
        bool ended = false;
    };
    struct Job {
        std::size_t buffer;
        File* target;
        std::uint64_t offset;
    };

    File& fileOf(const host::FileDescriptor& descriptor);
    std::size_t filesEnded() const;
    bool frontFileWritten() const;
    void writeQueued();
    void flushEnded();
    bool writeBack(const File& file);
    void fail(const BlockWriteFailure& failure);  // with the lock held
    void actAsUser(std::optional<host::ThreadActingAsUser>& rights);

    std::size_t blockBytes_;
    std::size_t filesFlushing_;
    WriteCall write_;
    FlushCall flush_;
    std::optional<host::UserCredentials> user_;
    std::vector<std::unique_ptr<pelorin::AlignedBuffer>> buffers_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> free_;  // buffers neither being made nor in flight
    std::size_t making_ = 0;         // the buffer handed out by the last nextBuffer()
    std::deque<File> files_;         // started and not flushed yet, in the order they were started
    std::deque<Job> queued_;
    std::size_t inFlight_ = 0;  // queued or being written
    std::int64_t written_ = 0;
    std::size_t started_ = 0;
    std::optional<BlockWriteFailure> failure_;
    bool stopping_ = false;
    std::vector<std::thread> writers_;
    std::thread flusher_;
};

}  // namespace drevon
