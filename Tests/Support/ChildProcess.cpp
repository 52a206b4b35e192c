/*
 * Spawns a child with its standard streams redirected and tracks it until it is reaped. `ending_`
 * is the shared record: `wait()` fills it once, and from then on `signal()` and `hasEnded()` leave
 * the pid alone, since the system may have given it to another process. The destructor kills and
 * reaps a child whose ending is not yet known.
 */
#include "Support/ChildProcess.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testsupport {
namespace {

// The pointers lead into `texts`, which must outlive them unchanged. The closing null ends the
// list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

void ignoreBrokenPipes() {
    static const bool ignoring = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignoring;
}

}  // namespace

Pipe::Pipe() {
    int ends[2];
    // Close-on-exec keeps the child from inheriting these ends; holding the write end of its own
    // input, it would never see end of file there.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read = ends[0];
    write = ends[1];
}

Pipe::~Pipe() {
    closeRead();
    closeWrite();
}

void Pipe::closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
}

void Pipe::closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
}

ChildProcess::ChildProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                           const ChildSetup& setup) {
    ignoreBrokenPipes();
    std::vector<std::string> argv{executable.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto argvPointers = pointers(argv);
    auto environment = setup.environment.value_or(std::vector<std::string>{});
    auto environmentPointers = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [descriptor, stream] : {std::pair{setup.standardInput, STDIN_FILENO},
                                             {setup.standardOutput, STDOUT_FILENO},
                                             {setup.standardError, STDERR_FILENO}}) {
        // The copy dup2 makes does not carry the close-on-exec flag, so the stream survives into
        // the program.
        if (descriptor) posix_spawn_file_actions_adddup2(&actions, *descriptor, stream);
    }
    if (setup.workingDirectory) posix_spawn_file_actions_addchdir_np(&actions, setup.workingDirectory->c_str());
    const int spawned = ::posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argvPointers.data(),
                                      setup.environment ? environmentPointers.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno. Throwing here skips the
    // destructor, so no unset pid is signalled.
    if (spawned != 0) throw std::runtime_error("cannot start " + executable.string() + ": " + std::strerror(spawned));
}

ChildProcess::~ChildProcess() {
    if (ending_) return;
    signal(SIGKILL);
    wait();
}

bool ChildProcess::hasEnded() const {
    if (ending_) return true;
    siginfo_t info{};
    // WNOWAIT leaves the child to be reaped by `wait()`. With WNOHANG the call also returns 0 for
    // a running child, leaving `si_pid` zero, hence the pid comparison.
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

void ChildProcess::signal(int number) const {
    if (!ending_) ::kill(pid_, number);
}

ChildProcess::Ending ChildProcess::wait() {
    if (!ending_) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by SIGKILL, signal 9, gives {137, 9}; one that exits with 3 gives {3, 0}.
        ending_ = WIFSIGNALED(status) ? Ending{128 + WTERMSIG(status), WTERMSIG(status)}
                                      : Ending{WEXITSTATUS(status), 0};
    }
    return *ending_;
}

}  // namespace testsupport
