#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/FileDescriptor.hpp"

namespace vyra {

// One started external program whose standard input is the null device and whose standard output
// and standard error each go to a new pipe. The child is not reaped before its exit has been
// recorded, so terminate() can never signal an unrelated process that reused the id.
class VyraChildProcess {
public:
    // Starts the program with an argument vector (never through a shell). With an environment
    // map, the child gets this process's environment with the map's entries added or replaced.
    // Throws std::system_error with the platform's error when the program cannot be started.
    static std::shared_ptr<VyraChildProcess> launch(const std::filesystem::path& executable,
                                                    const std::vector<std::string>& arguments,
                                                    const std::optional<std::filesystem::path>& workingDirectory,
                                                    const std::optional<std::map<std::string, std::string>>& environment);

    VyraChildProcess(const VyraChildProcess&) = delete;
    VyraChildProcess& operator=(const VyraChildProcess&) = delete;
    // A child still running here (its run was abandoned by an exception) is killed and reaped.
    ~VyraChildProcess();

    pid_t pid() const { return pid_; }
    // Reading ends of the two pipes, non-blocking.
    int stdoutDescriptor() const { return stdout_.get(); }
    int stderrDescriptor() const { return stderr_.get(); }

    bool isRunning() const;
    // Asks the program to end (SIGTERM); does nothing once it has exited.
    void terminate();
    // Blocks until the program exits, reaps it and returns its termination status: the exit code,
    // or the signal number when a signal ended it.
    std::int32_t waitForExit();

private:
    VyraChildProcess(pid_t pid, host::FileDescriptor stdoutRead, host::FileDescriptor stderrRead);

    const pid_t pid_;
    host::FileDescriptor stdout_;
    host::FileDescriptor stderr_;
    mutable std::mutex lock_;
    bool exited_ = false;
    bool reaped_ = false;
};

}  // namespace vyra
