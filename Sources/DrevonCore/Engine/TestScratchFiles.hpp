#pragma once
// Writing the temporary files that the write tests leave on a volume while they run (made and removed in the folder
// held open for the test, see host::ScratchFolder): written in full, or stopped with the reason.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace drevon {

struct WriteOutcome {
    std::size_t written = 0;
    int error = 0;  // the errno of the call that stopped early; 0 when everything was written
};

// Writes `count` bytes at `offset`, continuing after short writes until all are written or a call
// fails or writes nothing. A stop without an errno reports ENOSPC, the usual reason a file stops
// growing.
WriteOutcome writeFully(const host::UncachedFile& file, const void* buffer, std::size_t count,
                        std::uint64_t offset);
// The same through the page cache.
WriteOutcome writeThroughCache(const host::FileDescriptor& file, const void* buffer, std::size_t count,
                        std::uint64_t offset);

}  // namespace drevon
