#include "DrevonCore/Engine/OverlappedBlockWriter.hpp"

#include <algorithm>
#include <cerrno>

namespace drevon {

int flushToMedium(const host::UncachedFile& file) {
    errno = 0;
    if (file.sync()) return 0;
    return errno != 0 ? errno : EIO;
}

OverlappedBlockWriter::OverlappedBlockWriter(std::size_t blockBytes, std::size_t alignment,
                                             std::size_t writesInFlight, WriteCall write, FlushCall flush)
    : blockBytes_(blockBytes), write_(std::move(write)), flush_(std::move(flush)) {
    const std::size_t writers = std::max<std::size_t>(writesInFlight, 1);
    for (std::size_t i = 0; i <= writers; ++i) {
        buffers_.push_back(std::make_unique<pelorin::AlignedBuffer>(blockBytes, alignment));
        free_.push_back(i);
    }
    for (std::size_t i = 0; i < writers; ++i) writers_.emplace_back([this] { writeQueued(); });
}

OverlappedBlockWriter::~OverlappedBlockWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& writer : writers_) writer.join();
}

const host::UncachedFile& OverlappedBlockWriter::startFile(host::UncachedFile file) {
    const std::lock_guard lock(mutex_);
    files_.push_back(std::move(file));  // a deque: the files started before stay where they are
    return files_.back();
}

std::span<std::uint8_t> OverlappedBlockWriter::nextBuffer() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !free_.empty(); });
    making_ = free_.back();
    free_.pop_back();
    return {buffers_[making_]->data(), blockBytes_};
}

void OverlappedBlockWriter::submit(const host::UncachedFile& file, std::uint64_t offset) {
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back({making_, &file, offset});
        ++inFlight_;
    }
    changed_.notify_all();
}

void OverlappedBlockWriter::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return inFlight_ == 0; });
    while (!files_.empty()) {
        if (failure_ == 0) {
            lock.unlock();
            const int error = flush_(files_.front());
            lock.lock();
            if (error != 0) failure_ = error;
        }
        files_.pop_front();
    }
}

std::int64_t OverlappedBlockWriter::written() const {
    const std::lock_guard lock(mutex_);
    return written_;
}

int OverlappedBlockWriter::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void OverlappedBlockWriter::writeQueued() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
        if (queued_.empty()) return;
        const Job job = queued_.front();
        queued_.pop_front();
        if (failure_ == 0) {
            lock.unlock();
            const auto outcome = write_(*job.target, buffers_[job.buffer]->data(), blockBytes_, job.offset);
            lock.lock();
            if (outcome.error != 0) {
                if (failure_ == 0) failure_ = outcome.error;
            } else {
                ++written_;
            }
        }
        free_.push_back(job.buffer);
        --inFlight_;
        changed_.notify_all();
    }
}

}  // namespace drevon
