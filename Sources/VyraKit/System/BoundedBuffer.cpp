/*
 * Gathers a run's two output streams under one mutex, so bytes can be appended and taken from
 * different threads. Taking a stream also empties it.
 */
#include "VyraKit/System/BoundedBuffer.hpp"

#include <utility>

namespace vyra {

void BoundedBuffer::append(std::vector<std::uint8_t>& buffer, std::span<const std::uint8_t> chunk, bool trim) {
    buffer.insert(buffer.end(), chunk.begin(), chunk.end());
    // Trimming follows the insert, so a full buffer given 100 bytes briefly holds 32868, then
    // loses its oldest 100.
    if (trim && buffer.size() > tailLimit) {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(buffer.size() - tailLimit));
    }
}

void BoundedBuffer::appendOut(std::span<const std::uint8_t> chunk) {
    std::lock_guard guard(lock_);
    append(out_, chunk, !keepFullStdout_);
}

void BoundedBuffer::appendErr(std::span<const std::uint8_t> chunk) {
    std::lock_guard guard(lock_);
    append(err_, chunk, true);
}

std::vector<std::uint8_t> BoundedBuffer::takeOut() {
    std::lock_guard guard(lock_);
    return std::exchange(out_, {});
}

std::vector<std::uint8_t> BoundedBuffer::takeErr() {
    std::lock_guard guard(lock_);
    return std::exchange(err_, {});
}

}  // namespace vyra
