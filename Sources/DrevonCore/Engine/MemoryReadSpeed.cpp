#include "DrevonCore/Engine/MemoryReadSpeed.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "HostPlatform/FileDescriptor.hpp"

namespace drevon {
namespace {

using Steady = std::chrono::steady_clock;

constexpr int kTimedReads = 16;  // the best of them counts: a busy machine slows some, never all
// A cached read through a loop device or a file system's own layers ran at a third of the bare copy or more on
// this project's machines, a virtual disk's uncached read at a sixteenth.
constexpr double kCachedShare = 0.25;
// What a copy of memory manages on a slow machine, for when no in-memory file can be made.
constexpr double kFallbackBytesPerSecond = 8e9;

}  // namespace

MemoryReadSpeed MemoryReadSpeed::measure(std::size_t chunkBytes) {
    const host::FileDescriptor memory(::memfd_create("drevon-read-speed", MFD_CLOEXEC));
    std::vector<char> chunk(chunkBytes, '\x5A');
    if (!memory.isOpen() || chunkBytes == 0 ||
        ::pwrite(memory.get(), chunk.data(), chunkBytes, 0) != static_cast<ssize_t>(chunkBytes)) {
        return MemoryReadSpeed(kFallbackBytesPerSecond);
    }
    double best = 0;
    for (int i = 0; i < kTimedReads; ++i) {
        const auto start = Steady::now();
        if (::pread(memory.get(), chunk.data(), chunkBytes, 0) != static_cast<ssize_t>(chunkBytes)) break;
        const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
        if (seconds > 0) best = std::max(best, static_cast<double>(chunkBytes) / seconds);
    }
    return MemoryReadSpeed(best > 0 ? best : kFallbackBytesPerSecond);
}

bool MemoryReadSpeed::reachedBy(std::size_t bytes, double seconds) const {
    return bytes > 0 && seconds > 0 && static_cast<double>(bytes) / seconds >= kCachedShare * bytesPerSecond_;
}

}  // namespace drevon
