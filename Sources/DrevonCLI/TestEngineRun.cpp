/*
 * Shortens a test's target to a display name and lets engines poll for an interruption.
 */
#include "DrevonCLI/TestEngineRun.hpp"

#include <filesystem>

namespace drevon::cli {

std::string targetDisplayName(std::string_view target) {
    std::string path(target);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto name = std::filesystem::path(path).filename().string();
    // "/" has an empty filename(), so the path itself is shown.
    return name.empty() ? path : name;
}

std::function<bool()> cancelOnInterruption() {
    return [] { return CommandInterruption::isInterrupted(); };
}

}  // namespace drevon::cli
