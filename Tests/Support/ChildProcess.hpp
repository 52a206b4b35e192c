#pragma once
// Starting a test's child program on chosen descriptors and reaping it: what the test runners of child
// programs share.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A close-on-exec pipe whose ends close with it.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe();  // throws std::runtime_error
    ~Pipe();
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void closeRead();
    void closeWrite();
};

struct ChildSetup {
    // Descriptors the child gets as its standard streams; none keeps the test's own.
    std::optional<int> standardInput;
    std::optional<int> standardOutput;
    std::optional<int> standardError;
    std::optional<std::vector<std::string>> environment;  // none inherits the test's
    std::optional<std::filesystem::path> workingDirectory;
};

// A started child. Starting one makes the test program ignore SIGPIPE, so a child that stops
// reading its input does not take the test program down with it. The child stays unreaped until
// wait(), so its pid never names another process meanwhile; one never waited for is killed and reaped.
class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    ChildProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                 const ChildSetup& setup);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    struct Ending {
        int exitCode = -1;          // 128 + the signal number when a signal ended it
        int terminatingSignal = 0;  // 0 when it exited
    };

    pid_t pid() const { return pid_; }
    // Whether it has ended (it is not reaped by asking).
    bool hasEnded() const;
    void signal(int number) const;
    Ending wait();

private:
    pid_t pid_ = -1;
    std::optional<Ending> ending_;
};

}  // namespace testsupport
