#pragma once
// Copies a carved file's byte runs from a raw source into an open file, hashing what it writes.
// A piece that cannot be read is read again sector by sector, so one bad sector costs only itself:
// what still fails becomes zeros, every other byte keeps its place, and each gap is reported.

#include <cstdint>
#include <string>
#include <vector>

#include "PelorinCore/Models/FileByteExtent.hpp"

namespace pelorin::CarvedExtentCopy {

struct UnreadableRun {
    std::uint64_t sourceOffset = 0;  // where the read failed on the source
    std::int64_t zeroFilledBytes = 0;
};

struct Copied {
    std::int64_t bytesWritten = 0;
    std::string sha256;  // of the bytes written, 64 lower-case hexadecimal digits
    // Neighbouring failed sectors form one run; runs are in file order.
    std::vector<UnreadableRun> unreadable;

    std::int64_t unreadableBytes() const;
};

// Reads in pieces of 256 KiB, retries a failed piece in sectors of the source's block size (512
// bytes for image files), writes sparse runs as zeros in pieces of 64 KiB, all in order. Bytes past
// the end of the source are zeros too, without retrying. Throws std::system_error when a write fails.
Copied extractExtents(int sourceFD, std::int64_t blockSize, const std::vector<FileByteExtent>& extents, int target);

}  // namespace pelorin::CarvedExtentCopy
