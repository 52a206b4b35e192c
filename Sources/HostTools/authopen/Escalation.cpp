/*
 * Starts the running executable again under pkexec, waits for it and turns its exit status into
 * the one to return. The child inherits standard output, through which it hands over the
 * descriptor. While it runs, its process id stands in a global that the signal handler reads.
 */
#include "Escalation.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace authopen {

namespace {

constexpr const char* pkexec = "/usr/bin/pkexec";
constexpr int pkexecDismissed = 126;
constexpr int pkexecNotAuthorized = 127;
constexpr int userCancelled = 89;

// Shared with the signal handler, hence the type. Zero means no child: kill with process id 0
// would signal the whole process group.
volatile sig_atomic_t runningChild = 0;

// A caller that gives up on us (the cancel of the authorization wait) ends the dialog with us.
void forwardToChild(int signal) {
    if (runningChild > 0) ::kill(static_cast<pid_t>(runningChild), signal);
}

// With a handler installed, these signals no longer end this process, which stays to reap the
// child. SA_RESTART is not set, so one may interrupt waitpid, and the wait loop then tries again.
void forwardSignals() {
    struct sigaction action {};
    action.sa_handler = forwardToChild;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

int rerunWithAdministratorRights(const std::string& deviceNode) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || ::access(pkexec, X_OK) != 0) {
        fmt::print(stderr, "authopen: {}: Permission denied\n", deviceNode);
        return 1;
    }
    std::vector<std::string> arguments = {pkexec, self.string(), "-stdoutpipe", deviceNode};
    std::vector<char*> argv;
    // Borrows the strings' buffers: `arguments` must stay unchanged until the spawn has returned.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    forwardSignals();
    pid_t child = 0;
    if (const int failed = ::posix_spawn(&child, pkexec, nullptr, nullptr, argv.data(), environ); failed != 0) {
        fmt::print(stderr, "authopen: cannot run pkexec: {}\n", std::strerror(failed));
        return 1;
    }
    runningChild = child;
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    runningChild = 0;
    if (waited < 0 || !WIFEXITED(status)) return userCancelled;  // ended by the caller's cancel
    switch (WEXITSTATUS(status)) {
        case pkexecDismissed:
            return userCancelled;
        case pkexecNotAuthorized:
            fmt::print(stderr, "authopen: authorization failed\n");
            return 1;
        default:
            return WEXITSTATUS(status);
    }
}

}  // namespace authopen
