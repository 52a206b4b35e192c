#pragma once
// What the volume benchmark needs of the file system: the free space of the folder's volume and a
// fresh test file whose transfers go to the medium rather than the page cache. Tests wrap or
// replace it to inject faults and to run large samples without writing them.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "HostPlatform/ScratchFolder.hpp"

namespace ferrow {

class DiskBenchmarkFile {
public:
    virtual ~DiskBenchmarkFile() = default;  // closes the file
    // As pwrite/pread: the bytes moved, or -1 with errno set.
    virtual ssize_t writeAt(const std::uint8_t* data, std::size_t count, std::uint64_t offset) = 0;
    virtual ssize_t readAt(std::uint8_t* data, std::size_t count, std::uint64_t offset) = 0;
    // Data and metadata reach the medium, drive cache included.
    virtual bool fullSync() = 0;
    // Data reaches the drive.
    virtual bool sync() = 0;
};

class DiskBenchmarkStorage {
public:
    virtual ~DiskBenchmarkStorage() = default;
    // The space free for important work on the held folder's volume; nothing when the volume does
    // not tell.
    virtual std::optional<std::int64_t> availableCapacity(const host::ScratchFolder& folder) = 0;
    // Creates the new private file `name` in the held folder (never over an existing file or link)
    // with caching switched off. Throws std::system_error with the errno of the failed open.
    virtual std::unique_ptr<DiskBenchmarkFile> createFile(const host::ScratchFolder& folder,
                                                          const std::string& name) = 0;
};

// The host's volume values and uncached files.
class UncachedBenchmarkStorage : public DiskBenchmarkStorage {
public:
    std::optional<std::int64_t> availableCapacity(const host::ScratchFolder& folder) override;
    std::unique_ptr<DiskBenchmarkFile> createFile(const host::ScratchFolder& folder, const std::string& name) override;
};

}  // namespace ferrow
