/*
 * Starts a program with posix_spawn, keeps the reading ends of its two output pipes and tracks its
 * exit. launch() prepares pipes, file actions, signal attributes and argument arrays, then wraps
 * the new process id in an object. waitForExit() later moves the shared flags from running to
 * exited to reaped; the other methods read these flags under the same mutex before they act on the
 * id.
 */
#include "VyraKit/System/VyraChildProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <set>
#include <string_view>
#include <system_error>

extern char** environ;

namespace vyra {
namespace {

[[noreturn]] void throwSystemError(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

struct Pipe {
    host::FileDescriptor read;
    host::FileDescriptor write;
};

Pipe makePipe() {
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of started programs; the copies that dup2
    // makes in the child do not inherit the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) throwSystemError(errno, "cannot create a pipe");
    Pipe pipe{host::FileDescriptor(fds[0]), host::FileDescriptor(fds[1])};
    // Only the reading end becomes non-blocking. The two ends have separate status flags, so the
    // child's writes still block when the pipe is full.
    const int flags = ::fcntl(pipe.read.get(), F_GETFL);
    ::fcntl(pipe.read.get(), F_SETFL, flags | O_NONBLOCK);
    return pipe;
}

// Keeps the order of the current environment and puts each override where its name first occurs;
// later duplicates of that name are dropped. With A=1, B=2 and overrides A=9, C=3 the result is
// A=9, B=2, C=3.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> out;
    std::set<std::string> placed;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string name(text.substr(0, text.find('=')));
        const auto replacement = overrides.find(name);
        if (replacement == overrides.end()) {
            out.emplace_back(text);
        } else if (placed.insert(name).second) {
            out.push_back(name + "=" + replacement->second);
        }
    }
    for (const auto& [name, value] : overrides) {
        if (!placed.contains(name)) out.push_back(name + "=" + value);
    }
    return out;
}

// The pointers lead into the given strings, so the vector must stay alive and unchanged while the
// result is in use. The closing null ends the array for the exec call.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // A copy would destroy the same spawn structures twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

VyraChildProcess::VyraChildProcess(pid_t pid, host::FileDescriptor stdoutRead, host::FileDescriptor stderrRead)
    : pid_(pid), stdout_(std::move(stdoutRead)), stderr_(std::move(stderrRead)) {}

std::shared_ptr<VyraChildProcess> VyraChildProcess::launch(
    const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::filesystem::path>& workingDirectory,
    const std::optional<std::map<std::string, std::string>>& environment) {
    Pipe out = makePipe();
    Pipe err = makePipe();

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), STDERR_FILENO);
    // File actions run in the child before the program is executed, so a relative executable path
    // is looked up from this working directory.
    if (workingDirectory) posix_spawn_file_actions_addchdir_np(&setup.actions, workingDirectory->c_str());

    // The child starts with default signal handling and nothing blocked, whatever this process
    // ignores (a tool killed by a closed pipe must see SIGPIPE, not EPIPE).
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    // Without these flags posix_spawn ignores the mask and the default set stored above.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argumentTexts{executable.string()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<std::string> environmentTexts;
    std::vector<char*> envp;
    if (environment) {
        environmentTexts = childEnvironment(*environment);
        envp = pointers(environmentTexts);
    }

    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, hence the explicit argument
    // to throwSystemError.
    const int error = ::posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, argv.data(),
                                    environment ? envp.data() : environ);
    if (error != 0) throwSystemError(error, "cannot launch " + executable.string());
    // Only the reading ends move into the object. A writing end kept open in this process would
    // stop readers from ever seeing end of file. The constructor is private, so make_shared cannot
    // be used.
    return std::shared_ptr<VyraChildProcess>(new VyraChildProcess(pid, std::move(out.read), std::move(err.read)));
}

VyraChildProcess::~VyraChildProcess() {
    std::lock_guard guard(lock_);
    // Until the child is reaped its id stays reserved, so the kill reaches the right process; on a
    // child that has already exited it has no effect.
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
}

bool VyraChildProcess::isRunning() const {
    std::lock_guard guard(lock_);
    return !exited_;
}

void VyraChildProcess::terminate() {
    std::lock_guard guard(lock_);
    if (!exited_) ::kill(pid_, SIGTERM);
}

std::int32_t VyraChildProcess::waitForExit() {
    // Wait without reaping, record the exit, then reap: until then the id cannot be reused.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) {
    }
    {
        // Taking the lock here waits for a terminate() that is still sending its signal. Any later
        // call sees exited_ and sends nothing, so the id may then be released.
        std::lock_guard guard(lock_);
        exited_ = true;
    }
    int status = 0;
    pid_t reaped = -1;
    while ((reaped = ::waitpid(pid_, &status, 0)) == -1 && errno == EINTR) {
    }
    std::lock_guard guard(lock_);
    reaped_ = true;
    if (reaped != pid_) return -1;  // someone else reaped it (SIGCHLD ignored): the status is lost
    // An exit with code 3 gives 3, a death by SIGTERM gives 15.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return -1;
}

}  // namespace vyra
