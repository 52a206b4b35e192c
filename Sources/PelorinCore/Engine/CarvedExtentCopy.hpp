#pragma once
// Copies a carved file's byte runs from a raw source into an open file, hashing what it writes.
// A run that cannot be read to its end is filled up with zeros, so every later run stays at its
// own offset in the file; each such gap is reported.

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
    std::vector<UnreadableRun> unreadable;
};

// Reads in pieces of 256 KiB, writes sparse runs as zeros in pieces of 64 KiB, all in order.
// Throws std::system_error when a write fails.
Copied extractExtents(int sourceFD, std::int64_t blockSize, const std::vector<FileByteExtent>& extents, int target);

}  // namespace pelorin::CarvedExtentCopy
