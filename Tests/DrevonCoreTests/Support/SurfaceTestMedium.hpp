#pragma once
// A medium for surface scan tests: reads of chosen ranges fail or take a chosen time on a clock
// that only moves when a read moves it, and every read is recorded. Without a backing size the
// reads go to the descriptor's file; with one, nothing is read and any size can be simulated.

#include <cerrno>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "PelorinCore/Engine/RawReadSeam.hpp"

namespace surfacetest {

class SurfaceTestMedium : public pelorin::RawReadSeam {
public:
    explicit SurfaceTestMedium(host::ManualClock& clock) : clock_(clock) {}

    void failReads(std::uint64_t offset, std::uint64_t length, int error = EIO);
    void slowReads(std::uint64_t offset, std::uint64_t length, double milliseconds);
    // The next reads take these times, one each, before any slow range is considered.
    void delayNextReads(std::vector<double> milliseconds);
    // Reads succeed up to `bytes` without touching any file.
    void simulateSize(std::uint64_t bytes) { simulatedSize_ = bytes; }
    std::vector<std::uint64_t> readOffsets() const;
    std::size_t readCount() const;

    ssize_t read(int fd, void* buffer, std::size_t count, std::uint64_t offset) override;
    // The test's files are sparse stand-ins for written ones: every byte counts as stored, unless the test keeps
    // the file system's own holes.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> storedStretch(int fd, std::uint64_t offset) override;
    void keepHoles() { keepHoles_ = true; }

private:
    struct Range {
        std::uint64_t offset;
        std::uint64_t length;
        double value;
        bool touchedBy(std::uint64_t from, std::size_t count) const {
            return from < offset + length && offset < from + count;
        }
    };

    host::ManualClock& clock_;
    mutable std::mutex mutex_;
    std::vector<Range> bad_;
    std::vector<Range> slow_;
    std::deque<double> nextDelays_;
    std::optional<std::uint64_t> simulatedSize_;
    bool keepHoles_ = false;
    std::vector<std::uint64_t> offsets_;
};

// A file of `bytes` bytes (sparse) for scans that read it.
void makeImage(const std::filesystem::path& path, std::uint64_t bytes);

}  // namespace surfacetest
