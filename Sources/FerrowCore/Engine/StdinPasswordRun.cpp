/*
 * Starts a tool with three pipes, feeds it the input and collects what it prints. runWithStdin
 * spawns the tool, closes the pipe ends that belong to it, lets pump move the data until both
 * outputs end, and only then waits for the exit code. Pipe closes its descriptors on every way
 * out, and SigpipeGuard covers the time in which a write can meet a closed reader. If pump throws,
 * the tool is killed and reaped before the error goes on.
 */
#include "FerrowCore/Engine/StdinPasswordRun.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"

extern char** environ;

namespace ferrow {
namespace {

// Takes the error as an argument because posix_spawn returns its error code instead of setting
// errno.
[[noreturn]] void failWith(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Owns both ends of a pipe. A closed end is marked -1, so closing it again, as the destructor may,
// does nothing; copying is ruled out because two owners would close the same descriptor.
class Pipe {
public:
    Pipe() {
        // Close-on-exec keeps these descriptors out of the tool; only the dup2 copies made in
        // spawn survive. A tool that inherited the write end of its own input would never see that
        // input end.
        if (::pipe2(ends_.data(), O_CLOEXEC) != 0) failWith(errno, "pipe");
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int read() const { return ends_[0]; }
    int write() const { return ends_[1]; }
    void closeRead() { closeEnd(0); }
    void closeWrite() { closeEnd(1); }

private:
    void closeEnd(int which) {
        if (ends_[which] >= 0) ::close(ends_[which]);
        ends_[which] = -1;
    }
    std::array<int, 2> ends_{-1, -1};
};

// Blocks SIGPIPE on this thread while the secret is written, so a tool that already exited turns
// the write into EPIPE; a SIGPIPE raised meanwhile is taken back before the mask is restored.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // Remembers a SIGPIPE that was pending before the guard, so the destructor does not
        // swallow a signal it did not cause.
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
    }
    ~SigpipeGuard() {
        if (!wasPending_) {
            // A zero timeout only collects what is already pending and never waits.
            const timespec immediately{0, 0};
            while (sigtimedwait(&pipeOnly_, nullptr, &immediately) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t pipeOnly_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

pid_t spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments, Pipe& input,
            Pipe& output, Pipe& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.write(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error.write(), STDERR_FILENO);
    std::vector<char*> argv;
    const auto program = executable.string();
    // posix_spawn wants char* but does not change the strings, hence the casts. The pointers stay
    // valid because program and arguments outlive the call; the null pointer added last ends the
    // list.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int status = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) failWith(status, "cannot start tool");
    return pid;
}

// An exit with code 3 gives 3, and a tool ended by SIGKILL gives 128 + 9 = 137. A wait interrupted
// by a signal is repeated; -1 means the status could not be learned.
std::int32_t waitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Feeds the input and drains both outputs in one loop until both outputs reach their end.
void pump(Pipe& input, Pipe& output, Pipe& error, std::string_view pending, std::vector<std::uint8_t>& out,
          std::vector<std::uint8_t>& err, bool& delivered) {
    // Created after the spawn, so the tool does not inherit the blocked signal. The input is then
    // made non-blocking, because a write stuck on a full pipe would stop the draining while the
    // tool may itself be stuck on a full output.
    SigpipeGuard guard;
    ::fcntl(input.write(), F_SETFL, ::fcntl(input.write(), F_GETFL) | O_NONBLOCK);
    if (pending.empty()) input.closeWrite();
    bool outputOpen = true;
    bool errorOpen = true;
    std::array<std::uint8_t, 65536> buffer{};
    while (outputOpen || errorOpen) {
        // poll ignores negative descriptors, so the closed input drops out by itself. Finished
        // outputs are set to -1 below; otherwise their hang-up would wake poll at once on every
        // pass.
        std::array<pollfd, 3> fds{{{input.write(), POLLOUT, 0}, {output.read(), POLLIN, 0}, {error.read(), POLLIN, 0}}};
        if (!outputOpen) fds[1].fd = -1;
        if (!errorOpen) fds[2].fd = -1;
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            failWith(errno, "poll");
        }
        // Any event counts, including the error raised when the tool closes its input: the write
        // then fails with EPIPE and marks the input as undelivered.
        if (fds[0].fd >= 0 && fds[0].revents != 0) {
            const ssize_t written = ::write(input.write(), pending.data(), pending.size());
            if (written > 0) pending.remove_prefix(static_cast<std::size_t>(written));
            if (written < 0 && errno != EAGAIN && errno != EINTR) delivered = false;
            // Closing the write end tells the tool that no more input follows. EAGAIN and EINTR
            // leave it open, and the remaining bytes are tried again on the next pass.
            if (pending.empty() || !delivered) input.closeWrite();
        }
        const auto drain = [&](pollfd& fd, std::vector<std::uint8_t>& into, bool& open) {
            if (fd.fd < 0 || fd.revents == 0) return;
            // A hang-up also leads here, so data still in the pipe is read first and the output
            // counts as ended only when read returns 0 or fails for good.
            const ssize_t got = ::read(fd.fd, buffer.data(), buffer.size());
            if (got > 0) {
                into.insert(into.end(), buffer.begin(), buffer.begin() + got);
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                open = false;
            }
        };
        drain(fds[1], out, outputOpen);
        drain(fds[2], err, errorOpen);
    }
    // Both outputs ended while bytes were still waiting, so the tool did not take the whole input.
    if (!pending.empty()) delivered = false;
    input.closeWrite();
}

}  // namespace

std::string StdinProcessOutput::combinedError() const {
    auto message = host::trimmingWhitespaceAndNewlines(stderr);
    return message.empty() ? host::trimmingWhitespaceAndNewlines(stdout) : message;
}

StdinProcessOutput runWithStdin(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                std::string_view input) {
    Pipe in;
    Pipe out;
    Pipe err;
    const pid_t pid = spawn(executable, arguments, in, out, err);
    // The parent's copies of the tool's ends must go before pump: an open write end would keep the
    // outputs from ever ending, and an open read end would hide that the tool closed its input.
    in.closeRead();
    out.closeWrite();
    err.closeWrite();

    std::vector<std::uint8_t> outBytes;
    std::vector<std::uint8_t> errBytes;
    StdinProcessOutput result;
    try {
        pump(in, out, err, input, outBytes, errBytes, result.inputDelivered);
    } catch (...) {
        ::kill(pid, SIGKILL);
        // Collects the killed tool so it does not remain as a zombie.
        waitForExit(pid);
        throw;
    }
    result.exitCode = waitForExit(pid);
    // Decoded only once all bytes are there, so a character split between two reads stays whole.
    result.stdout = vyra::decodeUtf8Replacing(outBytes);
    result.stderr = vyra::decodeUtf8Replacing(errBytes);
    return result;
}

}  // namespace ferrow
