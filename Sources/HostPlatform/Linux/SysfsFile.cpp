#include "HostPlatform/Linux/SysfsFile.hpp"

#include <charconv>
#include <fstream>

namespace host {

std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content(limit, '\0');
    in.read(content.data(), static_cast<std::streamsize>(limit));
    if (in.bad()) return std::nullopt;
    content.resize(static_cast<std::size_t>(in.gcount()));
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
