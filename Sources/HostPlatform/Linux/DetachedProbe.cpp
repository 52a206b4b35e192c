#include "HostPlatform/Linux/DetachedProbe.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "HostPlatform/Linux/DiskContentStore.hpp"
#include "HostPlatform/ToolPaths.hpp"

extern char** environ;

namespace host {
namespace {

// Where the probing process finds the claim handed to it.
constexpr int kClaimDescriptor = 3;

}  // namespace

bool startDetachedProbe(const BlockDevice& disk, const DiskProbeClaim* claim) {
    // A disk this user cannot open is not worth a process: the caller's own probe finds nothing at once.
    const auto folder = standInFolder();
    if (!folder || !canOpenDisk(LinuxRoot{}, disk)) return false;
    const auto program = (*folder / "diskutil").string();
    // A claim that already sits at the descriptor it is handed over on would keep its close-on-exec flag.
    FileDescriptor moved;
    int handed = claim != nullptr ? claim->descriptor() : -1;
    if (handed == kClaimDescriptor) {
        moved.reset(::fcntl(handed, F_DUPFD_CLOEXEC, kClaimDescriptor + 1));
        if (!moved.isOpen()) return false;
        handed = moved.get();
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Nothing of this program's output: a reader of it would otherwise wait for the probe's end.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (handed >= 0) posix_spawn_file_actions_adddup2(&actions, handed, kClaimDescriptor);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A session of its own: an interrupted listing's signal does not reach the probe.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::vector<std::string> arguments{program, std::string(kProbeContentOption), disk.kernelName,
                                       handed >= 0 ? std::to_string(kClaimDescriptor) : "-"};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return false;
    // The started process leaves its probe to a child of its own and ends at once.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runHandedOverProbe(int argc, char** argv) {
    if (argc != 4 || argv[1] != kProbeContentOption) return false;
    const std::string kernelName = argv[2];
    const std::string_view claimText = argv[3];
    int claimFd = -1;
    if (claimText != "-") {
        const auto [end, error] = std::from_chars(claimText.data(), claimText.data() + claimText.size(), claimFd);
        if (error != std::errc{} || end != claimText.data() + claimText.size() || claimFd != kClaimDescriptor) {
            ::_exit(2);
        }
    }
    // Only the claim is kept of what was handed down.
    ::close_range(kClaimDescriptor + 1, ~0U, 0);
    const pid_t child = ::fork();
    if (child < 0) ::_exit(1);
    if (child > 0) ::_exit(0);
    std::optional<DiskProbeClaim> claim;
    if (claimFd >= 0) {
        ::fcntl(claimFd, F_SETFD, FD_CLOEXEC);
        claim = DiskProbeClaim::handedOver(claimFd);
    }
    const LinuxRoot root;
    DiskContentStore::forThisUser(root).probeAndKeep(root, kernelName, std::move(claim));
    // A read the disk never answered may still hold the probe's thread: the process ends without it.
    std::_Exit(0);
}

}  // namespace host
