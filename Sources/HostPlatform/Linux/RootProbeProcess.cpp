#include "HostPlatform/Linux/RootProbeProcess.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "HostPlatform/Linux/DetachedProbe.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/Processes/ProcessTable.hpp"

namespace host {
namespace {

bool isRoot(const std::string& user) { return user == "0"; }
bool isNotRoot(const std::string& user) { return user != "0"; }

// The real user of the process from its status ("Uid:\t0\t0\t0\t0").
std::optional<std::string> realUserOf(const std::string& status) {
    const auto at = status.find("\nUid:");
    if (at == std::string::npos) return std::nullopt;
    const auto first = status.find_first_not_of(" \t", at + 5);
    const auto end = status.find_first_of(" \t\n", first);
    if (first == std::string::npos) return std::nullopt;
    return status.substr(first, end - first);
}

std::vector<std::string> argumentsOf(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < commandLine.size()) {
        const auto end = commandLine.find('\0', start);
        arguments.push_back(commandLine.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return arguments;
}

// Whether the process whose proc folder is `folder`, of the real user `user`, runs the program probes run in: this
// bundle's disk utility, or that of another installed bundle (root's file that nobody else may change; nobody but
// root makes one). Its command line is whatever its user chose (exec -a), the program it runs is not. Root's own
// processes are kept from other users' eyes, and only root starts them: for anyone else, root's process that says it
// probes does.
bool runsProbeProgram(const std::filesystem::path& folder, const std::string& user) {
    struct stat running {};
    if (::stat((folder / "exe").c_str(), &running) != 0) return errno == EACCES && isRoot(user);
    const auto program = probeProgram();
    struct stat probe {};
    if (program && ::stat(program->c_str(), &probe) == 0 && running.st_dev == probe.st_dev &&
        running.st_ino == probe.st_ino) {
        return true;
    }
    std::error_code unreadable;
    const auto path = std::filesystem::read_symlink(folder / "exe", unreadable);
    const auto installed = (S_IWGRP | S_IWOTH) & running.st_mode;
    return !unreadable && path.filename() == "diskutil" && path.parent_path().filename() == "bin" &&
           running.st_uid == 0 && installed == 0;
}

// The real user of the process `pid` when it probes the attach `disk`; none when it does not. Most processes are
// told from a probe by their command line alone; the rest by the program they run.
std::optional<std::string> probingUserOf(const LinuxRoot& root, pid_t pid, const DiskAttach& disk) {
    const auto folder = root / ("proc/" + std::to_string(pid));
    const auto commandLine = readSmallFile(folder / "cmdline", 64 << 10);
    if (!commandLine) return std::nullopt;
    const auto arguments = argumentsOf(*commandLine);
    // A probing process of a build that named the disk alone probes whichever attach holds the name.
    const bool sameAttach = arguments.size() == 4 ||
                            (arguments.size() == 5 && arguments[3] == probeArgumentOf(disk.diskSequence));
    if (!sameAttach || arguments[1] != kProbeContentOption || arguments[2] != disk.kernelName) return std::nullopt;
    const auto status = readSmallFile(folder / "status", 64 << 10);
    auto user = status ? realUserOf(*status) : std::nullopt;
    if (!user || !runsProbeProgram(folder, *user)) return std::nullopt;
    return user;
}

// The processes of the table under `root` that probe `disk` for a user `accepted`.
template <class Accepted>
std::vector<pid_t> probesOf(const LinuxRoot& root, const DiskAttach& disk, Accepted accepted) {
    std::vector<pid_t> found;
    for (const auto pid : makeLinuxProcessTable(root / "proc")->allPids()) {
        if (const auto user = probingUserOf(root, pid, disk); user && accepted(*user)) found.push_back(pid);
    }
    return found;
}

}  // namespace

bool isRootProbe(const LinuxRoot& root, pid_t pid, const DiskAttach& disk) {
    const auto user = probingUserOf(root, pid, disk);
    return user && isRoot(*user);
}

std::optional<pid_t> rootProbeOf(const LinuxRoot& root, const DiskAttach& disk) {
    const auto found = probesOf(root, disk, isRoot);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::optional<pid_t> ownProbeOf(const LinuxRoot& root, const DiskAttach& disk) {
    const auto own = std::to_string(::getuid());
    const auto found = probesOf(root, disk, [&](const std::string& user) { return user == own; });
    if (found.empty()) return std::nullopt;
    return found.front();
}

bool isUsersProbe(const LinuxRoot& root, pid_t pid, const DiskAttach& disk) {
    const auto user = probingUserOf(root, pid, disk);
    return user && isNotRoot(*user);
}

bool isHeldStill(const LinuxRoot& root, pid_t pid) {
    const auto folder = root / ("proc/" + std::to_string(pid));
    // The state follows the command name's closing parenthesis (the name itself may hold one).
    const auto stat = readSmallFile(folder / "stat", 4096);
    const auto nameEnd = stat ? stat->rfind(") ") : std::string::npos;
    if (nameEnd != std::string::npos && nameEnd + 2 < stat->size()) {
        const char state = (*stat)[nameEnd + 2];
        if (state == 'T' || state == 't') return true;
    }
    const auto status = readSmallFile(folder / "status", 64 << 10);
    const auto tracer = status ? status->find("\nTracerPid:") : std::string::npos;
    if (tracer != std::string::npos) {
        const auto first = status->find_first_not_of(" \t", tracer + 11);
        if (first != std::string::npos && (*status)[first] != '0') return true;
    }
    // "0::/user.slice/..." on the unified hierarchy, whose cgroup.events tells "frozen 1".
    const auto groups = readSmallFile(folder / "cgroup", 64 << 10);
    const auto unified = groups ? groups->find("0::/") : std::string::npos;
    if (unified != std::string::npos && (unified == 0 || (*groups)[unified - 1] == '\n')) {
        const auto end = groups->find('\n', unified);
        const auto group = groups->substr(unified + 4, end == std::string::npos ? end : end - unified - 4);
        if (group.find("..") == std::string::npos) {
            const auto events = readSmallFile(root / "sys/fs/cgroup" / group / "cgroup.events", 4096);
            if (events && events->find("frozen 1") != std::string::npos) return true;
        }
    }
    return false;
}

std::vector<pid_t> usersProbesOf(const LinuxRoot& root, const DiskAttach& disk) { return probesOf(root, disk, isNotRoot); }

}  // namespace host
