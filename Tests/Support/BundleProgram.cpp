#include "Support/BundleProgram.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <tuple>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "BuildPaths.hpp"
#include "Support/TempDir.hpp"

extern char** environ;

namespace testsupport {
namespace {

namespace fs = std::filesystem;

bool isPrivateVariable(const std::string& entry) {
    for (const char* name : {"HOME=", "XDG_", "DREVON_HOST_FIXTURE=", "TZ="}) {
        if (entry.starts_with(name)) return true;
    }
    return false;
}

std::vector<std::string> environmentFor(const fs::path& home, const ProgramOptions& options) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!isPrivateVariable(*e)) entries.emplace_back(*e);
    }
    entries.push_back("TZ=UTC");
    entries.push_back("HOME=" + home.string());
    for (const auto& [variable, folder] : std::map<std::string, std::string>{{"XDG_DATA_HOME", "data"},
                                                                             {"XDG_CACHE_HOME", "cache"},
                                                                             {"XDG_CONFIG_HOME", "config"},
                                                                             {"XDG_RUNTIME_DIR", "runtime"}}) {
        fs::create_directories(home / folder);
        entries.push_back(variable + "=" + (home / folder).string());
    }
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    if (options.machine) entries.push_back("DREVON_HOST_FIXTURE=" + fs::absolute(*options.machine).string());
    // An extra variable replaces one set above: the program would read the first of two entries.
    for (const auto& [name, value] : options.environment) {
        std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(name + "="); });
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// Feeds standard input and drains both outputs together, so no pipe ever fills up and blocks the child.
void exchange(Pipe& in, Pipe& out, Pipe& err, const std::string& input, ProgramRun& run) {
    std::size_t written = 0;
    if (input.empty()) in.closeWrite();
    while (out.read >= 0 || err.read >= 0) {
        std::array<pollfd, 3> fds{{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        if (in.write >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const auto n = ::write(in.write, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n < 0 || written == input.size()) in.closeWrite();
        }
        for (auto [pipe, target, index] : {std::tuple{&out, &run.standardOutput, 0}, {&err, &run.standardError, 1}}) {
            if (pipe->read < 0 || (fds[index].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[65536];
            const auto n = ::read(pipe->read, buffer, sizeof buffer);
            if (n > 0) {
                target->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                pipe->closeRead();
            }
        }
    }
}

}  // namespace

fs::path machineFolder(const std::string& name) { return fs::path(buildpaths::fixturesDir) / "machines" / name; }

ProgramOptions onSimulatedMachine(const std::string& name) {
    ProgramOptions options;
    options.machine = machineFolder(name);
    return options;
}

ProgramRun runBundleProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const ProgramOptions& options) {
    return runProgram(fs::path(buildpaths::bundleDir) / "Contents" / program, arguments, options);
}

ProgramRun runProgram(const fs::path& executable, const std::vector<std::string>& arguments,
                      const ProgramOptions& options) {
    // A program that exits without reading its input must not take the test program down with it.
    static const bool ignoringBrokenPipes = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignoringBrokenPipes;
    TempDir home("drevon-program-home");
    auto environment = environmentFor(home.path(), options);
    std::vector<std::string> argv{executable.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, options.standardOutputDescriptor.value_or(out.write), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    if (options.workingDirectory) posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory->c_str());
    pid_t pid = -1;
    auto argvPointers = pointers(argv);
    auto environmentPointers = pointers(environment);
    const int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argvPointers.data(),
                                      environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + executable.string() + ": " + std::strerror(spawned));
    in.closeRead();
    out.closeWrite();
    err.closeWrite();

    ProgramRun run;
    exchange(in, out, err, options.standardInput, run);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace testsupport
