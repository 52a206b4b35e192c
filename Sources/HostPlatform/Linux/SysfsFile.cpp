#include "HostPlatform/Linux/SysfsFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "HostPlatform/FileDescriptor.hpp"

namespace host {

std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t limit) {
    // A plain descriptor: a listing reads hundreds of these, and a stream would add a buffer and a lock to each.
    // Non-blocking, so that a FIFO at the name cannot hold the open or the read.
    const FileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!in.isOpen()) return std::nullopt;
    // The buffer grows with the text: a limit meant for the rare long file (a mount table of 16 MiB) would
    // otherwise be allocated and cleared for every short one, hundreds of times in a listing.
    std::string content;
    for (std::size_t piece = 4096; content.size() < limit; piece *= 2) {
        const auto at = content.size();
        content.resize(at + std::min(piece, limit - at));
        auto got = ::read(in.get(), content.data() + at, content.size() - at);
        while (got < 0 && errno == EINTR) got = ::read(in.get(), content.data() + at, content.size() - at);
        if (got < 0) return std::nullopt;
        content.resize(at + static_cast<std::size_t>(got));
        if (got == 0) break;  // the end of the file
    }
    return content;
}

std::string trimmedText(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> readAttribute(const std::filesystem::path& file) {
    auto content = readSmallFile(file, 64 * 1024);
    if (!content) return std::nullopt;
    return trimmedText(*content);
}

std::optional<std::uint64_t> readNumberAttribute(const std::filesystem::path& file) {
    const auto text = readAttribute(file);
    if (!text || text->empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc{} || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace host
