#pragma once
// How fast this machine hands over bytes that already lie in memory: the best of a few positioned reads of one
// chunk of an in-memory file, the same system call and copy a cached read of a medium makes. No medium answers a
// read at anything near that speed, so a read that does was served by a cache on the way (the page cache below a
// loop device, a file system that takes O_DIRECT and ignores it) and says nothing of the medium.

#include <cstddef>

namespace drevon {

class MemoryReadSpeed {
public:
    // Measured now with reads of `chunkBytes`.
    static MemoryReadSpeed measure(std::size_t chunkBytes);

    // True when `bytes` read in `seconds` came at a quarter of memory speed or faster.
    bool reachedBy(std::size_t bytes, double seconds) const;

private:
    explicit MemoryReadSpeed(double bytesPerSecond) : bytesPerSecond_(bytesPerSecond) {}
    double bytesPerSecond_;
};

}  // namespace drevon
