/*
 * Starts a helper program with posix_spawn, watches it and collects its exit status and standard
 * error. launch wires up the child's three standard streams and hands the read end of the error
 * pipe to the new object. isRunning looks without reaping, while waitForExit reaps once and
 * remembers the status; `reaped_` records this and keeps the other methods from signalling a
 * process id that may have been reused.
 */
#include "PelorinCore/Engine/AuthorizationChild.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace pelorin {
namespace {

// How long a child asked to end may take before it is killed.
constexpr auto terminationGrace = std::chrono::milliseconds(500);

// Exit codes and signal numbers share one range: exit(9) and death by SIGKILL both give 9.
std::int32_t terminationStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return -1;
}

}  // namespace

std::unique_ptr<AuthorizationChild> AuthorizationChild::launch(const std::filesystem::path& executable,
                                                               const std::vector<std::string>& arguments,
                                                               int stdoutSocket) {
    int errPipe[2];
    // Close-on-exec keeps both ends out of other programs this process starts; the child gets its
    // copy through the dup2 below, which does not carry the flag over.
    if (::pipe2(errPipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    host::FileDescriptor errRead(errPipe[0]);
    host::FileDescriptor errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutSocket, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
    // Default signal handling and nothing blocked, whatever this process has set up.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Without these flags posix_spawn ignores the mask and the defaults set above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // `argv` points into these strings, so `texts` must be complete before the pointers are taken
    // and must outlive the spawn. The first entry is the program's own path, and a null pointer
    // ends the list.
    std::vector<std::string> texts{executable.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno.
    const int error = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot launch " + executable.string());
    // `errWrite` closes on return. If this process kept a write end, readStandardError would never
    // reach the end of the pipe.
    return std::unique_ptr<AuthorizationChild>(new AuthorizationChild(pid, std::move(errRead)));
}

// Gives the child up to 500 ms after SIGTERM, looking every 10 ms, before SIGKILL. The final wait
// reaps it in either case.
AuthorizationChild::~AuthorizationChild() {
    if (reaped_) return;
    ::kill(pid_, SIGTERM);
    const auto giveUp = std::chrono::steady_clock::now() + terminationGrace;
    while (isRunning() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (isRunning()) ::kill(pid_, SIGKILL);
    waitForExit();
}

bool AuthorizationChild::isRunning() {
    if (reaped_) return false;
    // Look without reaping: until the child is reaped its id cannot be reused, so a later signal
    // can never reach another process.
    siginfo_t info{};
    // With nothing to report, waitid succeeds and leaves si_pid at 0, which means still running. A
    // failing call counts as not running.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

void AuthorizationChild::terminate() {
    if (!reaped_) ::kill(pid_, SIGTERM);
}

std::int32_t AuthorizationChild::waitForExit() {
    if (reaped_) return status_;
    int status = 0;
    pid_t reaped = -1;
    while ((reaped = ::waitpid(pid_, &status, 0)) == -1 && errno == EINTR) {
    }
    // Set even when waitpid fails, so that no later call signals or waits for this id; the status
    // is then -1.
    reaped_ = true;
    status_ = reaped == pid_ ? terminationStatus(status) : -1;
    return status_;
}

std::vector<std::uint8_t> AuthorizationChild::readStandardError() {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::read(stderr_.get(), chunk, sizeof chunk);
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
        } else if (n == 0 || errno != EINTR) {
            // End of file or a read error ends the loop, and what was read so far is returned; an
            // interrupted read is repeated.
            break;
        }
    }
    return bytes;
}

}  // namespace pelorin
