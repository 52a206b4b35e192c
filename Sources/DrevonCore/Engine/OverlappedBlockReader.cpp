/*
 * Cuts files into block-sized jobs on one queue that the caller and the reader threads share under
 * a single mutex and condition variable. A reader claims the first job not started along with a
 * free buffer, reads with the lock released and leaves the result in the job. The caller takes
 * results from the front only, so blocks that finish out of order are still delivered in order.
 */
#include "DrevonCore/Engine/OverlappedBlockReader.hpp"

#include <algorithm>
#include <cerrno>

namespace drevon {

OverlappedBlockReader::OverlappedBlockReader(std::size_t blockBytes, std::size_t alignment,
                                             std::size_t readsInFlight, ReadCall read)
    : blockBytes_(blockBytes), read_(std::move(read)) {
    const std::size_t readers = std::max<std::size_t>(readsInFlight, 1);
    for (std::size_t i = 0; i <= readers; ++i) {
        buffers_.push_back(std::make_unique<pelorin::AlignedBuffer>(blockBytes, alignment));
        free_.push_back(i);
    }
    // The threads start last because they use the buffer list without the lock while reading, so
    // it must not grow any more.
    for (std::size_t i = 0; i < readers; ++i) readers_.emplace_back([this] { readQueued(); });
}

OverlappedBlockReader::~OverlappedBlockReader() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& reader : readers_) reader.join();
}

ssize_t OverlappedBlockReader::readBlock(const host::UncachedFile& file, void* buffer, std::size_t count,
                                         std::uint64_t offset) {
    return file.read(buffer, count, offset);
}

void OverlappedBlockReader::readFile(host::UncachedFile file, std::uint64_t bytes) {
    {
        const std::lock_guard lock(mutex_);
        files_.push_back(std::move(file));  // a deque: the files taken over before stay where they are
        Job job;
        job.source = &files_.back();
        for (; job.offset < bytes; job.offset += blockBytes_) {
            // With 4 MiB blocks, a 10 MiB file becomes jobs of 4, 4 and 2 MiB.
            job.count = static_cast<std::size_t>(std::min<std::uint64_t>(blockBytes_, bytes - job.offset));
            jobs_.push_back(job);
        }
    }
    changed_.notify_all();
}

OverlappedBlockReader::Block OverlappedBlockReader::next() {
    std::unique_lock lock(mutex_);
    // From here on the bytes of the block returned before may be overwritten, even while this call
    // is still waiting.
    if (held_) {
        free_.push_back(*held_);
        held_.reset();
        changed_.notify_all();
    }
    if (jobs_.empty()) return {};
    changed_.wait(lock, [&] { return jobs_.front().got.has_value(); });
    const Job job = jobs_.front();
    // Readers keep pointers to their jobs while unlocked. Removing from either end of a deque
    // leaves the other elements in place; erasing from the middle would not.
    jobs_.pop_front();
    held_ = job.buffer;
    // Files are read in the order they were taken over: one without a job left is done with.
    while (!files_.empty() && (jobs_.empty() || jobs_.front().source != &files_.front())) files_.pop_front();
    const ssize_t got = *job.got;
    // A short read gives a span of just the bytes returned; a failed one gives an empty span with
    // its errno.
    return {{buffers_[job.buffer]->data(), got > 0 ? static_cast<std::size_t>(got) : 0}, got, job.error};
}

void OverlappedBlockReader::dropQueued() {
    std::unique_lock lock(mutex_);
    // Reads start in queue order, so those not started are the queue's tail; popping it leaves the jobs a
    // reader is working on where they are.
    while (!jobs_.empty() && !jobs_.back().started) jobs_.pop_back();
    changed_.wait(lock, [&] {
        return std::all_of(jobs_.begin(), jobs_.end(), [](const Job& job) { return job.got.has_value(); });
    });
    // These jobs were read but never taken, so each still owns a buffer.
    for (const auto& job : jobs_) free_.push_back(job.buffer);
    jobs_.clear();
    if (held_) free_.push_back(*held_);
    held_.reset();
    // Has to come after the wait, as reads in flight use these files.
    files_.clear();
    changed_.notify_all();
}

void OverlappedBlockReader::readQueued() {
    std::unique_lock lock(mutex_);
    for (;;) {
        Job* job = nullptr;
        changed_.wait(lock, [&] {
            if (stopping_) return true;
            const auto waiting = std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.started; });
            job = waiting == jobs_.end() ? nullptr : &*waiting;
            return job != nullptr && !free_.empty();
        });
        if (stopping_) return;
        job->buffer = free_.back();
        free_.pop_back();
        job->started = true;
        lock.unlock();
        const ssize_t got = read_(*job->source, buffers_[job->buffer]->data(), job->count, job->offset);
        // Saved before the lock is taken again, since a later call could change errno.
        const int error = got < 0 ? errno : 0;
        lock.lock();
        job->got = got;  // the job stays queued until the caller has taken it
        job->error = error;
        // Wakes everyone because the caller and the readers wait on the same condition variable,
        // and a single wake-up could reach the wrong one.
        changed_.notify_all();
    }
}

}  // namespace drevon
