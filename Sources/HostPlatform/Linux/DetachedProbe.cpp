#include "HostPlatform/Linux/DetachedProbe.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "HostPlatform/Linux/DiskContentStore.hpp"
#include "HostPlatform/Linux/ProbeReads.hpp"
#include "HostPlatform/ToolPaths.hpp"

extern char** environ;

namespace host {
namespace {

// Where the probing process finds the claim handed to it.
constexpr int kClaimDescriptor = 3;

// Waits for the reading process `reader` to end and reaps it; false when it was given up on: one of its reads
// (begun at the time in `readClock`) has waited past the grace, or it outlived the longest bounds a disk's table
// can give a probe.
bool readerEnded(pid_t reader, const std::atomic<std::int64_t>& readClock) {
    const auto latest =
        std::chrono::steady_clock::now() + ProbeReadBounds{}.forPartitions(SIZE_MAX).time + kStuckReadGrace;
    for (;;) {
        int status = 0;
        const auto ended = ::waitpid(reader, &status, WNOHANG);
        if (ended == reader || (ended < 0 && errno != EINTR)) return true;
        const auto since = readClock.load();
        const auto now = std::chrono::steady_clock::now();
        const auto began = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(since));
        if (now > latest || (since != 0 && now - began > kStuckReadGrace)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The attach named by the probing process's arguments; none when they name none.
std::optional<DiskAttach> attachOf(const std::string& kernelName, std::string_view sequenceText) {
    if (sequenceText == "-") return DiskAttach{kernelName, std::nullopt};
    std::uint64_t sequence = 0;
    const auto [end, error] = std::from_chars(sequenceText.data(), sequenceText.data() + sequenceText.size(), sequence);
    if (error != std::errc{} || end != sequenceText.data() + sequenceText.size()) return std::nullopt;
    return DiskAttach{kernelName, sequence};
}

}  // namespace

std::optional<std::filesystem::path> probeProgram() {
    const auto folder = standInFolder();
    if (!folder) return std::nullopt;
    return *folder / "diskutil";
}

std::string probeArgumentOf(std::optional<std::uint64_t> diskSequence) {
    return diskSequence ? std::to_string(*diskSequence) : "-";
}

bool startDetachedProbe(const BlockDevice& disk, const DiskProbeClaim* claim) {
    const auto found = probeProgram();
    if (!found) return false;
    const auto program = found->string();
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
    // The starter's working folder may be a volume its user means to unmount while the probe runs.
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A session of its own: an interrupted listing's signal does not reach the probe.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::vector<std::string> arguments{program, std::string(kProbeContentOption), disk.kernelName,
                                       probeArgumentOf(disk.diskSequence),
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
    if (argc != 5 || argv[1] != kProbeContentOption) return false;
    const auto disk = attachOf(argv[2], argv[3]);
    const std::string_view claimText = argv[4];
    if (!disk) ::_exit(2);
    int claimFd = -1;
    if (claimText != "-") {
        const auto [end, error] = std::from_chars(claimText.data(), claimText.data() + claimText.size(), claimFd);
        if (error != std::errc{} || end != claimText.data() + claimText.size() || claimFd != kClaimDescriptor) {
            ::_exit(2);
        }
    }
    // Only the claim is kept of what was handed down, and no folder of the starter's is held.
    ::close_range(claimFd >= 0 ? kClaimDescriptor + 1 : kClaimDescriptor, ~0U, 0);
    if (::chdir("/") != 0) ::_exit(1);
    const pid_t child = ::fork();
    if (child < 0) ::_exit(1);
    if (child > 0) ::_exit(0);
    const LinuxRoot root;
    const auto store = DiskContentStore::forThisUser(root);
    // The disk is read by a process of its own that does not hold the claim. A read the disk never answers holds
    // that process in the kernel, where nothing ends it before the read returns: it is then killed (it ends, and
    // the system reaps it, as soon as the read returns), the disk is kept as unreadable and the claim let go of,
    // so nothing of the probe waits on the disk while holding the claim, and nothing of it lingers unreaped.
    auto* readClock = static_cast<std::atomic<std::int64_t>*>(
        ::mmap(nullptr, sizeof(std::atomic<std::int64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (readClock == MAP_FAILED) std::_Exit(1);
    new (readClock) std::atomic<std::int64_t>(0);
    const pid_t reader = ::fork();
    if (reader < 0) std::_Exit(1);
    if (reader == 0) {
        if (claimFd >= 0) ::close(claimFd);
        ProbeReads::noteReadsIn(readClock);
        store.probeAndKeep(root, *disk, std::nullopt);
        std::_Exit(0);
    }
    std::optional<DiskProbeClaim> claim;
    if (claimFd >= 0) {
        ::fcntl(claimFd, F_SETFD, FD_CLOEXEC);
        claim = DiskProbeClaim::handedOver(claimFd);
    }
    if (!readerEnded(reader, *readClock)) {
        ::kill(reader, SIGKILL);
        store.keepUnreadable(root, *disk);
    }
    std::_Exit(0);
}

}  // namespace host
