#include "DrevonCore/Engine/TestScratchFiles.hpp"

namespace drevon {

WriteOutcome writeFully(const host::UncachedFile& file, const void* buffer, std::size_t count,
                        std::uint64_t offset) {
    WriteOutcome outcome;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (outcome.written < count) {
        errno = 0;
        const ssize_t n = file.write(bytes + outcome.written, count - outcome.written, offset + outcome.written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 1) {
            outcome.error = (n < 0 && errno != 0) ? errno : ENOSPC;
            break;
        }
        outcome.written += static_cast<std::size_t>(n);
    }
    return outcome;
}

}  // namespace drevon
