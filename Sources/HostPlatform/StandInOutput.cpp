/*
 * Prints a tool's answer to the standard streams and replaces its exit code with 1 when standard
 * output can't be flushed.
 */
#include "HostPlatform/StandInOutput.hpp"

#include <cstdio>

namespace host {

namespace {

void write(std::FILE* stream, const std::string& text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int printToolAnswer(const ToolAnswer& answer) {
    write(stdout, answer.standardOutput);
    write(stderr, answer.standardError);
    std::fflush(stderr);
    return std::fflush(stdout) == 0 ? answer.exitCode : 1;
}

}  // namespace host
