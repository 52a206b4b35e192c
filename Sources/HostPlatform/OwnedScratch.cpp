#include "HostPlatform/OwnedScratch.hpp"

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>

namespace host {

namespace {

// The owner's process id in a name made by ownedScratchName with `prefix`; absent for any other name.
std::optional<pid_t> ownerOf(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos) return std::nullopt;
    const auto digits = name.substr(0, dash);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
    return pid;
}

bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

std::string ownedScratchName(std::string_view prefix, std::string_view uniquePart, std::string_view suffix) {
    return fmt::format("{}{}-{}{}", prefix, ::getpid(), uniquePart, suffix);
}

void removeStaleScratch(const ScratchFolder& folder, std::string_view prefix) noexcept {
    try {
        for (const auto& name : folder.names()) {
            const auto owner = ownerOf(name, prefix);
            if (owner && !processExists(*owner)) folder.remove(name);
        }
    } catch (...) {
        // Tidying only: a name that cannot be handled stays.
    }
}

}  // namespace host
