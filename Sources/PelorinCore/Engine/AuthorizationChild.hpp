#pragma once
// The escalation helper while it runs: started with its standard output on one end of a socket
// pair (the descriptor comes back over it) and its standard error on a pipe. Whatever way the wait
// for it ends, the child is reaped before this object goes, so no exchange leaves a zombie behind.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostPlatform/FileDescriptor.hpp"

namespace pelorin {

class AuthorizationChild {
public:
    // Standard input is the null device. Throws std::system_error when the program cannot start.
    static std::unique_ptr<AuthorizationChild> launch(const std::filesystem::path& executable,
                                                      const std::vector<std::string>& arguments, int stdoutSocket);

    AuthorizationChild(const AuthorizationChild&) = delete;
    AuthorizationChild& operator=(const AuthorizationChild&) = delete;
    // A child still running is asked to end, then killed if it lingers, and reaped.
    ~AuthorizationChild();

    bool isRunning();
    // Asks the child to end (SIGTERM) without waiting; nothing once it has been reaped.
    void terminate();
    // Blocks until the child exits and reaps it: its exit status, or the signal number that ended it.
    std::int32_t waitForExit();
    // Everything the child wrote to its standard error, read to the end (blocks until the child and
    // everything it started have closed it).
    std::vector<std::uint8_t> readStandardError();

private:
    AuthorizationChild(pid_t pid, host::FileDescriptor stderrRead) : pid_(pid), stderr_(std::move(stderrRead)) {}

    const pid_t pid_;
    host::FileDescriptor stderr_;
    bool reaped_ = false;
    std::int32_t status_ = -1;
};

}  // namespace pelorin
