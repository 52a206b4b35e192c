#pragma once
// Runs a program of the built Drevon.app the way a user would, optionally on a simulated machine, with
// fresh temporary HOME and XDG folders, and captures what it printed and its exit status.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int exitCode = -1;  // 128 + the signal number when the program was killed by a signal
    int terminatingSignal = 0;  // the signal that killed the program; 0 when it exited
    std::string standardOutput;
    std::string standardError;
};

struct ProgramOptions {
    // A machine folder for DREVON_HOST_FIXTURE; none runs on this machine.
    std::optional<std::filesystem::path> machine;
    // Extra variables, set last.
    std::map<std::string, std::string> environment;
    std::optional<std::filesystem::path> workingDirectory;
    std::string standardInput;
    // A descriptor to give the program as its standard output (a socket, for programs that pass
    // descriptors over it) instead of capturing it.
    std::optional<int> standardOutputDescriptor;
};

// A program started in those surroundings and not yet waited for, so a test can act on it while it
// runs. It stays unreaped until finish(), so its pid never names another process meanwhile; one never
// finished is killed. Its output is only collected by finish(): one that prints more than a pipe holds
// waits until then.
class RunningProgram {
public:
    RunningProgram(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                   const ProgramOptions& options = {});
    ~RunningProgram();
    RunningProgram(RunningProgram&&) noexcept;
    RunningProgram& operator=(RunningProgram&&) = delete;

    pid_t pid() const;
    // Whether the program has ended (it is not reaped by asking).
    bool hasEnded() const;
    // Feeds the standard input, collects both outputs until the program ends, and reaps it.
    ProgramRun finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// `program` is relative to Drevon.app/Contents: "MacOS/drevon", "Resources/bin/diskutil".
ProgramRun runBundleProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const ProgramOptions& options = {});

// The same, for a program that might wait for ever: absent (and the program killed) when it has not ended
// within `limit`. Meant for programs that print little (see RunningProgram).
std::optional<ProgramRun> runBundleProgramWithin(std::chrono::milliseconds limit, const std::string& program,
                                                 const std::vector<std::string>& arguments,
                                                 const ProgramOptions& options = {});

// Any program, in the same surroundings (tests use it for the system's own tools, such as mkfs).
ProgramRun runProgram(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                      const ProgramOptions& options = {});

// A simulated machine of Tests/Fixtures/machines.
std::filesystem::path machineFolder(const std::string& name);

// Options that run a program on that simulated machine.
ProgramOptions onSimulatedMachine(const std::string& name);

// The command-line tool.
ProgramRun drevon(const std::vector<std::string>& arguments, const ProgramOptions& options = {});

// The command-line tool on a simulated machine, with `options` for the rest of its surroundings.
ProgramRun drevonOn(const std::string& machine, const std::vector<std::string>& arguments,
                    ProgramOptions options = {});

}  // namespace testsupport
