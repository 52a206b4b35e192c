/*
 * Turns paths into one comparable form and answers questions about their text: equality, prefix,
 * containment and extension. Only standardized may consult the system, for the current folder; the
 * others work on the text they are given.
 */
#include "PelorinCore/Engine/StandardizedPath.hpp"

#include <filesystem>

#include "HostPlatform/UnicodeText.hpp"

namespace pelorin::paths {
namespace {

// Where the extension's dot is, or npos when the name has no extension.
std::size_t extensionDot(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
    return dot;
}

}  // namespace

std::string standardized(std::string_view path) {
    if (path.empty()) return {};
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    // Without a usable current folder the path is still normalised, but stays relative.
    if (error) absolute = std::filesystem::path(path);
    // Normalising keeps a trailing slash, "/data/x/../src/" giving "/data/src/", so the loop below
    // trims it while leaving the root "/" whole.
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return text;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    // Equal bytes settle the matter without composing either text.
    return a == b || host::canonicallyComposed(a) == host::canonicallyComposed(b);
}

bool hasCanonicalPrefix(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) || host::canonicallyComposed(text).starts_with(host::canonicallyComposed(prefix));
}

bool isSameOrInside(std::string_view path, std::string_view folder) {
    if (folder.empty() || !path.starts_with(folder)) return false;
    // A folder ending in "/", such as the root, already supplies the separator.
    return path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/';
}

std::string pathExtension(std::string_view name) {
    const auto dot = extensionDot(name);
    return dot == std::string_view::npos ? std::string{} : std::string(name.substr(dot + 1));
}

// Without an extension the count is npos, which keeps the whole name.
std::string deletingPathExtension(std::string_view name) { return std::string(name.substr(0, extensionDot(name))); }

}  // namespace pelorin::paths
