#include "DrevonCore/Engine/OverlappedBlockWriter.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/stat.h>

#include "HostPlatform/ActingAsUser.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"

namespace drevon {
namespace {

// Page alignment: the buffers are copied into the page cache, so any would do, and a page lets the
// copy run at its fastest.
constexpr std::size_t kBufferAlignment = 4096;
// What a file's write-back waits for at a time.
constexpr std::size_t kWriteBackStretch = 8 << 20;

}  // namespace

int flushToMedium(const host::FileDescriptor& file) {
    errno = 0;
    if (!host::fullSync(file.get())) return errno != 0 ? errno : EIO;
    host::dropCachedPages(file.get(), 0, 0);
    return 0;
}

OverlappedBlockWriter::OverlappedBlockWriter(std::size_t blockBytes, std::size_t writesInFlight,
                                             std::size_t filesFlushing, WriteCall write, FlushCall flush,
                                             std::optional<host::UserCredentials> user)
    : blockBytes_(blockBytes),
      filesFlushing_(std::max<std::size_t>(filesFlushing, 1)),
      write_(std::move(write)),
      flush_(std::move(flush)),
      user_(std::move(user)) {
    const std::size_t writers = std::max<std::size_t>(writesInFlight, 1);
    for (std::size_t i = 0; i <= writers; ++i) {
        buffers_.push_back(std::make_unique<pelorin::AlignedBuffer>(blockBytes, kBufferAlignment));
        free_.push_back(i);
    }
    for (std::size_t i = 0; i < writers; ++i) writers_.emplace_back([this] { writeQueued(); });
    flusher_ = std::thread([this] { flushEnded(); });
}

OverlappedBlockWriter::~OverlappedBlockWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& writer : writers_) writer.join();
    flusher_.join();
}

const host::FileDescriptor& OverlappedBlockWriter::startFile(host::FileDescriptor file) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return filesEnded() < filesFlushing_ || failure_; });
    files_.push_back({std::move(file), started_++});  // a deque: the files started before stay where they are
    return files_.back().descriptor;
}

std::span<std::uint8_t> OverlappedBlockWriter::nextBuffer() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !free_.empty(); });
    making_ = free_.back();
    free_.pop_back();
    return {buffers_[making_]->data(), blockBytes_};
}

void OverlappedBlockWriter::submit(const host::FileDescriptor& file, std::uint64_t offset) {
    {
        const std::lock_guard lock(mutex_);
        auto& target = fileOf(file);
        ++target.writesInFlight;
        queued_.push_back({making_, &target, offset});
        ++inFlight_;
    }
    changed_.notify_all();
}

void OverlappedBlockWriter::endFile(const host::FileDescriptor& file) {
    {
        const std::lock_guard lock(mutex_);
        fileOf(file).ended = true;
    }
    changed_.notify_all();
}

void OverlappedBlockWriter::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return inFlight_ == 0 && files_.empty(); });
}

std::int64_t OverlappedBlockWriter::written() const {
    const std::lock_guard lock(mutex_);
    return written_;
}

std::optional<BlockWriteFailure> OverlappedBlockWriter::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void OverlappedBlockWriter::fail(const BlockWriteFailure& failure) {
    if (!failure_) failure_ = failure;
}

// A thread that cannot take the user's rights on writes nothing: the writer fails at once.
void OverlappedBlockWriter::actAsUser(std::optional<host::ThreadActingAsUser>& rights) {
    try {
        rights.emplace(user_);
    } catch (const std::system_error& error) {
        const std::lock_guard lock(mutex_);
        fail({error.code().value(), 0, 0, BlockWriteFailure::Step::write});
    }
}

OverlappedBlockWriter::File& OverlappedBlockWriter::fileOf(const host::FileDescriptor& descriptor) {
    return *std::find_if(files_.begin(), files_.end(), [&](const File& file) { return &file.descriptor == &descriptor; });
}

std::size_t OverlappedBlockWriter::filesEnded() const {
    return static_cast<std::size_t>(std::count_if(files_.begin(), files_.end(), [](const File& file) { return file.ended; }));
}

bool OverlappedBlockWriter::frontFileWritten() const {
    return !files_.empty() && files_.front().ended && files_.front().writesInFlight == 0;
}

void OverlappedBlockWriter::writeQueued() {
    std::optional<host::ThreadActingAsUser> rights;
    actAsUser(rights);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
        if (queued_.empty()) return;
        const Job job = queued_.front();
        queued_.pop_front();
        if (!failure_) {
            lock.unlock();
            const auto outcome = write_(job.target->descriptor, buffers_[job.buffer]->data(), blockBytes_, job.offset);
            lock.lock();
            if (outcome.error != 0) {
                fail({outcome.error, job.target->number, job.offset, BlockWriteFailure::Step::write});
            } else {
                ++written_;
            }
        }
        --job.target->writesInFlight;
        free_.push_back(job.buffer);
        --inFlight_;
        changed_.notify_all();
    }
}

// Files are flushed in the order they were started, each once its last write has returned; after a
// failure they are let go unflushed.
void OverlappedBlockWriter::flushEnded() {
    std::optional<host::ThreadActingAsUser> rights;
    actAsUser(rights);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || frontFileWritten(); });
        if (stopping_) return;
        if (!failure_) {
            const auto& file = files_.front();  // only this thread lets files go
            lock.unlock();
            if (!writeBack(file)) return;
            lock.lock();
        }
        if (!failure_) {
            const auto& file = files_.front();
            lock.unlock();
            const int error = flush_(file.descriptor);
            lock.lock();
            if (error != 0) fail({error, file.number, 0, BlockWriteFailure::Step::flush});
        }
        files_.pop_front();
        changed_.notify_all();
    }
}

// A file's data goes to the medium a stretch at a time before its flush, so that a writer stopped meanwhile (a
// run given up on a slow stick) waits for one stretch, not for the whole file; false once stopped. A stretch that
// does not reach the medium is the writer's failure: the kernel reports it here and to no flush after.
bool OverlappedBlockWriter::writeBack(const File& file) {
    struct stat info {};
    if (::fstat(file.descriptor.get(), &info) != 0) return true;
    for (off_t at = 0; at < info.st_size; at += static_cast<off_t>(kWriteBackStretch)) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) return false;
        }
        errno = 0;
        if (!host::writeBackCachedPages(file.descriptor.get(), static_cast<std::uint64_t>(at), kWriteBackStretch)) {
            const int error = errno != 0 ? errno : EIO;
            const std::lock_guard lock(mutex_);
            fail({error, file.number, static_cast<std::uint64_t>(at), BlockWriteFailure::Step::writeBack});
            return true;
        }
    }
    return true;
}

}  // namespace drevon
