#pragma once
// A medium served by the failing-medium test program: one read-only file, "medium", in a folder of the test,
// whose reads fail at the byte ranges the test names and, if asked, each take at least a given time. Its bytes
// are a pattern of their offset, or those of an image file of the test. Needs root
// and /dev/fuse; where it cannot be served the object says why, so the test can skip. Unmounted at scope end.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Support/BundleProgram.hpp"

namespace testsupport {

class FailingMedium {
public:
    enum class Access { readOnly, writable };
    // A writable medium that writes as a drive whose fast write cache runs full: its first `fastBytes` written
    // at once, every byte after them at `slowBytesPerSecond`. With a held stretch, the fast bytes written from
    // the `heldFrom`th on for `heldBytes` go down at `heldBytesPerSecond`, as a disk shared with other work
    // slows them.
    struct WriteCache {
        std::uint64_t fastBytes = 0;
        double slowBytesPerSecond = 0;
        std::uint64_t heldFrom = 0;
        std::uint64_t heldBytes = 0;
        double heldBytesPerSecond = 0;
    };

    // Serves a medium of `bytes` bytes in `folder`/mount: the first `bytes` of `image` when one is given. A
    // writable medium (an image is needed) keeps what is written to it in the image.
    FailingMedium(const std::filesystem::path& folder, std::uint64_t bytes,
                  std::chrono::milliseconds delayPerRead = std::chrono::milliseconds(0),
                  const std::optional<std::filesystem::path>& image = std::nullopt,
                  Access access = Access::readOnly, const std::optional<WriteCache>& cache = std::nullopt);
    ~FailingMedium();
    FailingMedium(const FailingMedium&) = delete;
    FailingMedium& operator=(const FailingMedium&) = delete;

    // Why the medium is not served; none when it is.
    const std::optional<std::string>& unavailable() const { return unavailable_; }
    // The folder the medium's file is in.
    const std::filesystem::path& mountPoint() const { return mountPoint_; }
    std::filesystem::path file() const { return mountPoint_ / "medium"; }

    // From now on every read touching one of these (offset, length) ranges fails with EIO (replacing the faults
    // and held reads set before).
    void injectFaults(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& faults) const;
    // From now on every write touching one of these (offset, length) ranges fails with EIO (replacing the faults
    // and held reads set before).
    void failWrites(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) const;
    // From now on every read touching one of these ranges waits, never returning, until the faults are set anew
    // (replacing those set before). Held reads are let go at scope end.
    void holdReads(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) const;

    // Every read asked of the medium so far, as (offset, length), failed ones too.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reads() const;
    // How many of them touched the `length` bytes at `offset`.
    int readsTouching(std::uint64_t offset, std::uint64_t length) const;

private:
    bool waitForMedium() const;
    void setFaults(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges, const char* kind) const;

    std::filesystem::path mountPoint_;
    std::filesystem::path faults_;
    std::filesystem::path readsLog_;
    std::optional<RunningProgram> server_;
    std::optional<std::string> unavailable_;
};

}  // namespace testsupport
