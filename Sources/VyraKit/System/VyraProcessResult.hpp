#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyra {

// What a finished tool left behind: its termination status and the captured tails of its output.
struct VyraProcessResult {
    std::int32_t exitCode = 0;
    // The last 32,768 bytes of standard output, or all of it when full capture was asked for.
    std::vector<std::uint8_t> stdout;
    // The last 32,768 bytes of standard error.
    std::vector<std::uint8_t> stderr;

    // The bytes as UTF-8 text; ill-formed sequences become U+FFFD.
    std::string stdoutString() const;
    std::string stderrString() const;
};

}  // namespace vyra
