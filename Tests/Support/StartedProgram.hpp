#pragma once
// A program started in the background with the test's own environment, for tests that talk to it line by line and
// interrupt it: the test writes to its standard input, reads its standard output as it goes, signals it and
// collects how it ended. Standard error stays the test's.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Support/ChildProcess.hpp"

namespace testsupport {

class StartedProgram {
public:
    // Throws std::runtime_error when the program cannot be started.
    StartedProgram(const std::filesystem::path& executable, const std::vector<std::string>& arguments);
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Writes `text` to its standard input; false when the program no longer reads it.
    bool send(std::string_view text);
    // The next line it writes, without the line break; absent when its output ends or no line comes in `timeout`.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    void signal(int number);
    // Waits for the end: the exit status, or 128 + the number of the signal that ended it.
    int wait();

private:
    Pipe input_, output_;
    ChildProcess process_;  // still running at the end, it is killed and reaped
    std::string pending_;  // read, but not yet returned as a line
};

}  // namespace testsupport
