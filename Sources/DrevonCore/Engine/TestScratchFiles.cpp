/*
 * Both public writers run the same loop, writeFullyWith, and differ only in the call they hand it:
 * the uncached file's own write, or pwrite on a plain descriptor. The loop advances buffer and
 * offset together by what was written so far.
 */
#include "DrevonCore/Engine/TestScratchFiles.hpp"

#include <unistd.h>

namespace drevon {
namespace {

template <typename WriteOnce>
WriteOutcome writeFullyWith(const WriteOnce& writeOnce, const void* buffer, std::size_t count, std::uint64_t offset) {
    WriteOutcome outcome;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (outcome.written < count) {
        // Cleared before each call so that an errno left by earlier work is not reported as the
        // reason for this stop.
        errno = 0;
        const ssize_t n = writeOnce(bytes + outcome.written, count - outcome.written, offset + outcome.written);
        // An interrupted call adds nothing to `written`, so the retry repeats the same range.
        if (n < 0 && errno == EINTR) continue;
        if (n < 1) {
            outcome.error = (n < 0 && errno != 0) ? errno : ENOSPC;
            break;
        }
        outcome.written += static_cast<std::size_t>(n);
    }
    return outcome;
}

}  // namespace

WriteOutcome writeFully(const host::UncachedFile& file, const void* buffer, std::size_t count,
                        std::uint64_t offset) {
    return writeFullyWith([&](const void* at, std::size_t n, std::uint64_t where) { return file.write(at, n, where); },
                          buffer, count, offset);
}

WriteOutcome writeThroughCache(const host::FileDescriptor& file, const void* buffer, std::size_t count,
                        std::uint64_t offset) {
    return writeFullyWith(
        [&](const void* at, std::size_t n, std::uint64_t where) {
            return ::pwrite(file.get(), at, n, static_cast<off_t>(where));
        },
        buffer, count, offset);
}

}  // namespace drevon
