#include "VyraKit/Utilities/FileText.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "VyraKit/Utilities/UnicodeText.hpp"

namespace vyra {

std::optional<std::string> readUtf8File(const std::filesystem::path& file) {
    // Plain descriptors: stream buffers throw on some read errors (a folder) instead of reporting them.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(fd);
            if (got < 0 || !isValidUtf8(text)) return std::nullopt;
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace vyra
