#include "HostPlatform/DiskUtility/ToolCommand.hpp"

#include <filesystem>

namespace host {

std::string ToolCommand::displayText() const {
    std::string text = std::filesystem::path(executable).filename().string();
    for (const auto& argument : arguments) text += " " + argument;
    return text;
}

ToolAnswer unknownDiskAnswer(const std::string& target) { return {"", "Could not find disk: " + target + "\n", 1}; }

}  // namespace host
