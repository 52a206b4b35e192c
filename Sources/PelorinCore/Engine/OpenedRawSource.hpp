#pragma once
// One source opened for raw reading. It owns the descriptor, knows the source's size and block
// size, and remembers whether opening it unmounted the disk, so that closing can mount it again.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "HostPlatform/LockedFlag.hpp"

namespace pelorin {

class OpenedRawSource {
public:
    // Takes over `fd` and measures the source through RawSourceReader.
    OpenedRawSource(int fd, std::string path, std::optional<std::string> wholeDiskID, bool didUnmountDisk,
                    bool usedElevation);
    // A source still open is closed; the disk is not remounted.
    ~OpenedRawSource();
    OpenedRawSource(const OpenedRawSource&) = delete;
    OpenedRawSource& operator=(const OpenedRawSource&) = delete;

    const std::string path;
    const std::optional<std::string> wholeDiskID;  // disk4 for /dev/rdisk4s2; absent for other paths
    const bool didUnmountDisk;
    const bool usedElevation;
    const std::int64_t blockSize;  // 0 when unknown (regular files)
    const std::uint64_t totalBytes;

    // -1 once closed.
    int fileDescriptor() const;
    bool isOpen() const { return fileDescriptor() >= 0; }

    // Closes the descriptor once, whoever calls first; with `remountIfNeeded`, mounts the disk this
    // open unmounted, once, even when an earlier close did not ask for it.
    void close(bool remountIfNeeded);

private:
    mutable std::mutex fdLock_;
    int fd_;
    host::LockedFlag remounted_;
};

}  // namespace pelorin
