#pragma once
// One run of a tool that reads a secret on its standard input: the secret never appears in the
// argument vector, the environment or a file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow {

struct StdinProcessOutput {
    std::int32_t exitCode = 0;  // 128 + the signal number for a tool ended by a signal
    std::string stdout;         // UTF-8, ill-formed sequences repaired
    std::string stderr;
    // Whether the tool took every byte of the secret before closing its input.
    bool inputDelivered = true;

    // Standard error trimmed, else standard output trimmed.
    std::string combinedError() const;
};

// Starts the tool, writes `input` to its standard input and closes it, while draining standard
// output and error together (so a tool that writes a lot to either never stalls), then waits for
// the exit. A tool that closes its input early ends the write quietly instead of raising SIGPIPE.
// Throws std::system_error when the tool cannot be started.
StdinProcessOutput runWithStdin(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                std::string_view input);

}  // namespace ferrow
