#pragma once
// Every read and probe of RawSourceReader goes through the seam installed for the process, so bad
// sectors, other sector sizes and the alignment rules of raw disks can be simulated on image files,
// without root and without a real device. The system's seam is in place unless a scope installs
// another one.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace pelorin {

class RawReadSeam {
public:
    virtual ~RawReadSeam() = default;

    // As pread(2): bytes read, or -1 with errno set.
    virtual ssize_t read(int fd, void* buffer, std::size_t count, std::uint64_t offset);
    // As fstat(2): false with errno set on failure.
    virtual bool stat(int fd, struct stat& info);
    // The device's logical block size and block count, as reported; nothing when the descriptor is
    // not a device or refuses the request.
    virtual std::optional<std::uint32_t> deviceBlockSize(int fd);
    virtual std::optional<std::uint64_t> deviceBlockCount(int fd);
    // Whether reads must land in memory aligned to the block size (uncached descriptors on this host).
    virtual bool requiresAlignedMemory(int fd);
    // The first stretch [begin, end) at or after `offset` that the file keeps on its medium; nothing when
    // only holes follow. A file system that cannot tell holes from data keeps every byte.
    virtual std::optional<std::pair<std::uint64_t, std::uint64_t>> storedStretch(int fd, std::uint64_t offset);

    static RawReadSeam& system();
    static RawReadSeam& current();
};

// Installs a seam for every thread of the process while it lives, and puts the previous one back.
// Scopes nest; the seam must outlive the scope.
class ScopedRawReadSeam {
public:
    explicit ScopedRawReadSeam(RawReadSeam& seam);
    ~ScopedRawReadSeam();
    ScopedRawReadSeam(const ScopedRawReadSeam&) = delete;
    ScopedRawReadSeam& operator=(const ScopedRawReadSeam&) = delete;

private:
    RawReadSeam* previous_;
};

}  // namespace pelorin
