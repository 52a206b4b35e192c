/*
 * Starts programs in a private environment and turns their run into a `ProgramRun`. The one-shot
 * helpers lead to `runProgram`, which builds a `RunningProgram` and finishes it at once;
 * `runBundleProgramWithin` polls one until a deadline first. The constructor spawns the child on
 * three pipes and closes the child's ends on this side. `finish()` then pumps the pipes until both
 * outputs close, and only after that waits for the exit status.
 */
#include "Support/BundleProgram.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "HostPlatform/BuildPaths.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TempDir.hpp"

extern char** environ;

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// "XDG_" has no equals sign and so matches the whole family of variables, while "HOME=" matches
// that one name and leaves, say, "HOMEPAGE=x" alone.
bool isPrivateVariable(const std::string& entry) {
    for (const char* name : {"HOME=", "XDG_", "DREVON_HOST_FIXTURE=", "TZ="}) {
        if (entry.starts_with(name)) return true;
    }
    return false;
}

// Copies this process's environment without its private variables, then adds the replacements,
// which point into `home`. The caller's extra variables come last so that they can override those
// too.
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
    // The XDG runtime folder has to be accessible to its owner alone, and `create_directories`
    // leaves its mode to the umask.
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // Made absolute because the child may start in another working directory, where a relative
    // path would lead elsewhere.
    if (options.machine) entries.push_back("DREVON_HOST_FIXTURE=" + fs::absolute(*options.machine).string());
    // An extra variable replaces one set above: the program would read the first of two entries.
    for (const auto& [name, value] : options.environment) {
        // The equals sign is part of the match, so setting TZ removes "TZ=UTC" but not
        // "TZDIR=...".
        std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(name + "="); });
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// Feeds standard input and drains both outputs together, so no pipe ever fills up and blocks the child.
void exchange(Pipe& in, Pipe& out, Pipe& err, const std::string& input, ProgramRun& run) {
    std::size_t written = 0;
    // With nothing to send, closing at once gives the child end of file instead of a read that
    // waits.
    if (input.empty()) in.closeWrite();
    // Ends when both outputs reach end of file, not when the child exits: a process it leaves
    // behind holding one of them keeps this loop going. Input still unwritten by then is dropped.
    while (out.read >= 0 || err.read >= 0) {
        // A closed end is -1, which poll skips and reports no events for, so the array can keep
        // its fixed order.
        std::array<pollfd, 3> fds{{{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        if (in.write >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const auto n = ::write(in.write, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // A write fails once the child has stopped reading. The rest of the input is then
            // given up, while its outputs are still collected.
            if (n < 0 || written == input.size()) in.closeWrite();
        }
        for (auto [pipe, target, index] : {std::tuple{&out, &run.standardOutput, 0}, {&err, &run.standardError, 1}}) {
            // A hang-up can arrive with data still in the pipe, so it leads to a read as well;
            // only a read of zero bytes marks the end.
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

ProgramRun drevon(const std::vector<std::string>& arguments, const ProgramOptions& options) {
    return runBundleProgram("MacOS/drevon", arguments, options);
}

// Takes the options by value to set the machine in its own copy; a machine already in them is
// replaced.
ProgramRun drevonOn(const std::string& machine, const std::vector<std::string>& arguments, ProgramOptions options) {
    options.machine = machineFolder(machine);
    return drevon(arguments, options);
}

std::optional<ProgramRun> runBundleProgramWithin(std::chrono::milliseconds limit, const std::string& program,
                                                 const std::vector<std::string>& arguments,
                                                 const ProgramOptions& options) {
    RunningProgram running(fs::path(buildpaths::bundleDir) / "Contents" / program, arguments, options);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Output is not read while polling, so a program stuck on a full pipe counts as not ended and
    // runs into the limit.
    while (!running.hasEnded()) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;  // killed as it goes out of scope
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return running.finish();
}

// Members are destroyed in reverse order, so the child is killed and reaped before its pipes close
// and before its home folder object goes.
struct RunningProgram::State {
    TempDir home{"drevon-program-home"};
    Pipe in, out, err;
    std::string input;
    std::optional<ChildProcess> process;
};

RunningProgram::RunningProgram(const fs::path& executable, const std::vector<std::string>& arguments,
                               const ProgramOptions& options)
    : state_(std::make_unique<State>()) {
    auto& s = *state_;
    s.process.emplace(executable, arguments,
                      ChildSetup{.standardInput = s.in.read,
                                 .standardOutput = options.standardOutputDescriptor.value_or(s.out.write),
                                 .standardError = s.err.write,
                                 .environment = environmentFor(s.home.path(), options),
                                 .workingDirectory = options.workingDirectory});
    // The child has its own copies by now. Keeping the write ends open here would hold back end of
    // file on the outputs, and keeping the read end would hide that the child stopped reading.
    s.in.closeRead();
    s.out.closeWrite();
    s.err.closeWrite();
    s.input = options.standardInput;
}

// Defaulted here, like the destructor, because `State` is a complete type only in this file.
RunningProgram::RunningProgram(RunningProgram&&) noexcept = default;

RunningProgram::~RunningProgram() = default;

pid_t RunningProgram::pid() const { return state_->process->pid(); }

bool RunningProgram::hasEnded() const { return state_->process->hasEnded(); }

ProgramRun RunningProgram::finish() {
    auto& s = *state_;
    ProgramRun run;
    // Has to come before the wait: a child blocked on a full pipe would not exit until someone
    // read from it.
    exchange(s.in, s.out, s.err, s.input, run);
    const auto ending = s.process->wait();
    run.exitCode = ending.exitCode;
    run.terminatingSignal = ending.terminatingSignal;
    return run;
}

ProgramRun runProgram(const fs::path& executable, const std::vector<std::string>& arguments,
                      const ProgramOptions& options) {
    return RunningProgram(executable, arguments, options).finish();
}

}  // namespace testsupport
