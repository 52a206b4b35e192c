#pragma once
// What the stand-in disk utility runs and what it answers.

#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace host {

// A program and its argument vector; never a shell line.
struct ToolCommand {
    std::string executable;  // absolute path
    std::vector<std::string> arguments;

    // For messages: the program's name and its arguments, blank-separated.
    std::string displayText() const;
};

struct ToolAnswer {
    std::string standardOutput;
    std::string standardError;
    int exitCode = 0;
};

// Simulated machines record answers as {"exitCode": 0, "stdout": "…", "stderr": "…"}.
void toJson(Json& out, const ToolAnswer& value);
void fromJson(const Json& in, ToolAnswer& value);

// The macOS tool's answer for a target it does not know.
ToolAnswer unknownDiskAnswer(const std::string& target);

}  // namespace host
