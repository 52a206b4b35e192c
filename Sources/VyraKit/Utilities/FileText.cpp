/*
 * Reads a whole file as checked UTF-8 text and splits text into its non-empty lines without
 * copying them.
 */
#include "VyraKit/Utilities/FileText.hpp"

#include <cstdint>
#include <span>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"

namespace vyra {

std::optional<std::string> readUtf8File(const std::filesystem::path& file) {
    try {
        auto text = host::readFileIfExists(file);
        // An absent file, a read that throws std::system_error and malformed UTF-8 look the same
        // to the caller.
        if (!text) return std::nullopt;
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
        if (!isValidUtf8(bytes)) return std::nullopt;
        return text;
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// The views point into the caller's text, which must outlive them; "a\n\nb" gives "a" and "b".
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
