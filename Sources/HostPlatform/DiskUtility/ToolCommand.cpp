/*
 * Renders commands for messages and maps answers to and from JSON under shorter key names.
 */
#include "HostPlatform/DiskUtility/ToolCommand.hpp"

#include <filesystem>

#include "HostPlatform/JsonCodec.hpp"

namespace host {

// Arguments are joined unquoted, so one holding a blank looks like two: /usr/sbin/dumpe2fs with -h
// and /dev/sdb1 gives "dumpe2fs -h /dev/sdb1".
std::string ToolCommand::displayText() const {
    std::string text = std::filesystem::path(executable).filename().string();
    for (const auto& argument : arguments) text += " " + argument;
    return text;
}

void toJson(Json& out, const ToolAnswer& value) {
    JsonObjectWriter{out}("exitCode", value.exitCode)("stdout", value.standardOutput)("stderr", value.standardError);
}

void fromJson(const Json& in, ToolAnswer& value) {
    JsonObjectReader{in}("exitCode", value.exitCode)("stdout", value.standardOutput)("stderr", value.standardError);
}

ToolAnswer unknownDiskAnswer(const std::string& target) { return {"", "Could not find disk: " + target + "\n", 1}; }

}  // namespace host
