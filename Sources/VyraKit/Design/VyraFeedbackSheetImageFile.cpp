/*
 * Turns a chosen path into an attachment or a reason for refusing it. The file is opened once, and
 * both the checks and the reading use that descriptor, so they concern the same file even if the
 * path is replaced meanwhile. The size is tested twice, from the file's status and again by the
 * bytes that arrive.
 */
#include "VyraKit/Design/VyraFeedbackSheetImageFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/Cloud/VyraFeedbackService.hpp"

namespace vyra {
namespace {

constexpr auto limit = static_cast<std::size_t>(VyraFeedbackService::maxScreenshotBytes);

// At most one byte over the limit: enough to tell that a file grown since its size was read is too large.
std::variant<std::vector<std::uint8_t>, VyraImageFileRefusal> readUpToLimit(int fd) {
    // A file of exactly the limit leaves the extra byte unfilled and passes; one byte more fills
    // it and is refused.
    std::vector<std::uint8_t> bytes(limit + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        // A read interrupted by a signal is repeated; it is no failure of the file.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return VyraImageFileRefusal::unreadable;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > limit) return VyraImageFileRefusal::tooLarge;
    bytes.resize(filled);
    // Gives back the rest of the limit-sized buffer, which a small file would otherwise hold on
    // to.
    bytes.shrink_to_fit();
    return bytes;
}

}  // namespace

std::string_view vyraImageMimeType(const std::filesystem::path& file) {
    auto extension = host::lowercased(file.extension().string());
    // The extension comes with its dot, so ".JPG" is lowercased and cut to "jpg".
    if (!extension.empty()) extension.erase(0, 1);
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "webp") return "image/webp";
    if (extension == "gif") return "image/gif";
    return "image/png";
}

std::variant<VyraFeedbackScreenshot, VyraImageFileRefusal> vyraReadImageFile(const std::filesystem::path& file) {
    // Non-blocking, so that a pipe chosen by name cannot hold the open.
    const host::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return VyraImageFileRefusal::unreadable;
    }
    if (static_cast<std::uint64_t>(status.st_size) > limit) return VyraImageFileRefusal::tooLarge;
    auto bytes = readUpToLimit(fd.get());
    if (const auto* refusal = std::get_if<VyraImageFileRefusal>(&bytes)) return *refusal;
    auto& data = std::get<std::vector<std::uint8_t>>(bytes);
    if (data.empty()) return VyraImageFileRefusal::unreadable;
    return VyraFeedbackScreenshot{host::Uuid::random(), file.filename().string(), std::string(vyraImageMimeType(file)),
                                  std::move(data)};
}

}  // namespace vyra
