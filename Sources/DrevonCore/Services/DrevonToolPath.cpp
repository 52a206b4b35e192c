/*
 * Picks the path to the tool from where the executable lies, the first argument and the search
 * path. The overload without arguments gathers these three from /proc and the environment and
 * hands them to the other, which makes the choice by looking at the file system. Each choice
 * depends on the ones before it failing, so the order of the returns is the order of preference.
 */
#include "DrevonCore/Services/DrevonToolPath.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace drevon {
namespace {

constexpr const char* toolName = "drevon";

bool isProgram(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> onSearchPath(const std::string& name, const std::string& searchPath) {
    std::istringstream folders(searchPath);
    for (std::string folder; std::getline(folders, folder, ':');) {
        // Skips relative and empty entries, which would depend on the current directory:
        // ":/usr/bin" gives "" first, which is passed over, then "/usr/bin".
        if (!folder.starts_with('/')) continue;
        if (const auto candidate = std::filesystem::path(folder) / name; isProgram(candidate)) return candidate;
    }
    return std::nullopt;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    // Compares what the paths lead to, so a link equals its target; a path that does not exist
    // sets the error and counts as different.
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

std::filesystem::path drevonToolPath(const std::filesystem::path& runningProgram, const std::string& startedAs,
                                     const std::string& searchPath) {
    const auto besideRunning = runningProgram.parent_path() / toolName;
    const bool bundled = isProgram(besideRunning);
    std::optional<std::filesystem::path> started;
    if (startedAs.find('/') == std::string::npos) {
        if (!startedAs.empty()) started = onSearchPath(startedAs, searchPath);
    } else {
        std::error_code error;
        // Normalizes the text without resolving links, so the folder of an installed link is kept.
        started = std::filesystem::absolute(startedAs, error).lexically_normal();
        if (error) started.reset();
    }
    if (bundled && started) {
        const auto besideStarted = started->parent_path() / toolName;
        // With /opt/app/drevon running and /usr/local/bin/drevon a link to it, a start through the
        // link returns the link's path.
        if (sameFile(besideStarted, besideRunning)) return besideStarted;
    }
    if (bundled) return besideRunning;
    return onSearchPath(toolName, searchPath).value_or(toolName);
}

std::filesystem::path drevonToolPath() {
    std::error_code error;
    const auto running = std::filesystem::read_symlink("/proc/self/exe", error);
    std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(commandLine, first, '\0');
    const char* searchPath = std::getenv("PATH");
    return drevonToolPath(error ? std::filesystem::path() : running, first, searchPath ? searchPath : "");
}

}  // namespace drevon
