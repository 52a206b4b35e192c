/*
 * Stands in for a drive by deciding the outcome of each read from scripted delays, slow ranges and
 * bad ranges. A read is recorded first, then moves the clock, then fails or delivers data, so
 * failed reads are counted and take time too. One mutex guards the script and the record, so tests
 * can change or query them while a scan reads.
 */
#include "DrevonCoreTests/Support/SurfaceTestMedium.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace surfacetest {

void SurfaceTestMedium::failReads(std::uint64_t offset, std::uint64_t length, int error) {
    std::lock_guard lock(mutex_);
    // The error number shares the `double` field that slow ranges use for milliseconds, and `read`
    // casts it back.
    bad_.push_back({offset, length, static_cast<double>(error)});
}

void SurfaceTestMedium::slowReads(std::uint64_t offset, std::uint64_t length, double milliseconds) {
    std::lock_guard lock(mutex_);
    slow_.push_back({offset, length, milliseconds});
}

void SurfaceTestMedium::delayNextReads(std::vector<double> milliseconds) {
    std::lock_guard lock(mutex_);
    nextDelays_.insert(nextDelays_.end(), milliseconds.begin(), milliseconds.end());
}

std::vector<std::uint64_t> SurfaceTestMedium::readOffsets() const {
    std::lock_guard lock(mutex_);
    return offsets_;
}

std::size_t SurfaceTestMedium::readCount() const {
    std::lock_guard lock(mutex_);
    return offsets_.size();
}

ssize_t SurfaceTestMedium::read(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
    std::unique_lock lock(mutex_);
    offsets_.push_back(offset);
    double delayMs = 0;
    if (!nextDelays_.empty()) {
        delayMs = nextDelays_.front();
        nextDelays_.pop_front();
    }
    for (const auto& range : slow_) {
        // Delays do not add up; the longest wins. A queued 5 ms on a 20 ms slow range takes 20 ms.
        if (range.touchedBy(offset, count)) delayMs = std::max(delayMs, range.value);
    }
    if (delayMs > 0) clock_.advance(std::chrono::microseconds(static_cast<long long>(delayMs * 1000)));
    for (const auto& range : bad_) {
        if (range.touchedBy(offset, count)) {
            errno = static_cast<int>(range.value);
            return -1;
        }
    }
    if (simulatedSize_) {
        if (offset >= *simulatedSize_) return 0;
        // Reads are cut short at the simulated end: with size 1000, asking for 200 bytes at offset
        // 900 returns 100.
        const auto n = std::min<std::uint64_t>(count, *simulatedSize_ - offset);
        std::memset(buffer, 0, n);
        return static_cast<ssize_t>(n);
    }
    // The real read runs unlocked, so it does not hold up other threads using the medium.
    lock.unlock();
    return RawReadSeam::read(fd, buffer, count, offset);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> SurfaceTestMedium::storedStretch(int fd,
                                                                                    std::uint64_t offset) {
    if (keepHoles_) return RawReadSeam::storedStretch(fd, offset);
    struct stat info {};
    if (!stat(fd, info) || info.st_size < 0 || offset >= static_cast<std::uint64_t>(info.st_size)) return std::nullopt;
    // The stretch runs from `offset` to the end of the file, so a hole in a sparse image is not
    // reported as one.
    return std::pair{offset, static_cast<std::uint64_t>(info.st_size)};
}

void makeImage(const std::filesystem::path& path, std::uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) throw std::runtime_error("cannot make image");
    ::close(fd);
}

}  // namespace surfacetest
