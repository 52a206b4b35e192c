#include "HostPlatform/Processes/ProcessAncestry.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace host {
namespace {

// The field of /proc/<pid>/stat numbered `field` (counted from 1, as proc(5) does) when it is 3 or later: the fields
// after the name in parentheses, which may hold blanks and parentheses itself.
template <class Number>
std::optional<Number> statField(const std::filesystem::path& procRoot, std::int32_t pid, int field) {
    std::ifstream in(procRoot / std::to_string(pid) / "stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(line).substr(close + 1);
    for (int at = 3;; ++at) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (rest.empty()) return std::nullopt;
        const auto end = std::min(rest.find(' '), rest.size());
        if (at == field) {
            Number value{};
            const auto [stop, error] = std::from_chars(rest.data(), rest.data() + end, value);
            if (error != std::errc() || stop != rest.data() + end) return std::nullopt;
            return value;
        }
        rest.remove_prefix(end);
    }
}

std::optional<std::int32_t> parentOf(const std::filesystem::path& procRoot, std::int32_t pid) {
    constexpr int kParentField = 4;
    return statField<std::int32_t>(procRoot, pid, kParentField);
}

}  // namespace

std::optional<std::uint64_t> processStartOf(std::int32_t pid, const std::filesystem::path& procRoot) {
    constexpr int kStartTimeField = 22;
    return statField<std::uint64_t>(procRoot, pid, kStartTimeField);
}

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
