/*
 * Copies a file byte for byte through a stream buffer, so an empty file gives an empty string, not
 * nullopt.
 */
#include "HostPlatform/FileText.hpp"

#include <fstream>
#include <iterator>

namespace host {

std::optional<std::string> readFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace host
