#include "HostPlatform/Processes/ProcessAncestry.hpp"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace host {
namespace {

// The fourth field of /proc/<pid>/stat, after the name in parentheses (which may hold both).
std::optional<std::int32_t> parentOf(const std::filesystem::path& procRoot, std::int32_t pid) {
    std::ifstream in(procRoot / std::to_string(pid) / "stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 4 >= line.size()) return std::nullopt;
    const std::string_view rest = std::string_view(line).substr(close + 4);  // ") S " then the parent
    std::int32_t parent = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    if (error != std::errc() || end == rest.data()) return std::nullopt;
    return parent;
}

}  // namespace

std::vector<std::int32_t> ancestorPids(const std::filesystem::path& procRoot) {
    constexpr std::size_t kDeepest = 256;  // a loop in a damaged tree ends here
    std::vector<std::int32_t> ancestors;
    auto parent = parentOf(procRoot, static_cast<std::int32_t>(::getpid()));
    while (parent && *parent > 1 && ancestors.size() < kDeepest) {
        ancestors.push_back(*parent);
        parent = parentOf(procRoot, *parent);
    }
    return ancestors;
}

}  // namespace host
