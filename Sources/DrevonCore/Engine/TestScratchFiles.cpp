#include "DrevonCore/Engine/TestScratchFiles.hpp"

#include <sys/stat.h>

#include <system_error>

namespace drevon {

void createPrivateFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot create " + folder.string());
    }
}

void removeScratch(const std::filesystem::path& path) noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);  // removes links themselves, never their targets
}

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
