#include "Support/ProbeWaiters.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>


namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Where root's programs claim a disk while they probe it (the tests that attach images run as root).
const fs::path kRootProbeClaims = "/run/drevon/disk-content.json.probing";

// The text of a file of /proc; empty once its process has ended (or its descriptor was closed: a read of a record
// gone meanwhile fails, which the stream reports by throwing).
std::string procText(const fs::path& file) {
    try {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<pid_t> numberOf(const std::string& name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    return pid;
}

// The program and every process below it, by the parents the kernel records.
std::set<pid_t> processesOf(pid_t program) {
    std::multimap<pid_t, pid_t> children;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const auto pid = numberOf(entry.path().filename().string());
        if (!pid) continue;
        const auto stat = procText(entry.path() / "stat");
        const auto afterName = stat.rfind(')');
        if (afterName == std::string::npos) continue;
        std::istringstream fields(stat.substr(afterName + 1));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent) children.emplace(parent, *pid);
    }
    std::set<pid_t> found{program};
    for (std::vector<pid_t> next{program}; !next.empty();) {
        const auto pid = next.back();
        next.pop_back();
        for (auto [child, end] = children.equal_range(pid); child != end; ++child) {
            if (found.insert(child->second).second) next.push_back(child->second);
        }
    }
    return found;
}

// The watch line of an inotify descriptor on the claim file, as the kernel shows it in fdinfo
// ("inotify wd:1 ino:2a sdev:800001 …", the device in the kernel's own encoding).
std::string claimWatchText(const fs::path& claims) {
    struct stat info {};
    if (::stat(claims.c_str(), &info) != 0) return {};
    std::ostringstream text;
    text << std::hex << " ino:" << info.st_ino << " sdev:" << ((major(info.st_dev) << 20) | minor(info.st_dev)) << ' ';
    return text.str();
}

bool watchesClaims(pid_t pid, const std::string& watch) {
    const auto folder = fs::path("/proc") / std::to_string(pid);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder / "fd", ignored)) {
        if (fs::read_symlink(entry.path(), ignored) != "anon_inode:inotify") continue;
        if (procText(folder / "fdinfo" / entry.path().filename()).find(watch) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::set<pid_t> processesWaitingForAProbe(pid_t program, const fs::path& claims) {
    std::set<pid_t> waiting;
    const auto watch = claimWatchText(claims.empty() ? kRootProbeClaims : claims);
    if (watch.empty()) return waiting;
    for (const auto pid : processesOf(program)) {
        if (watchesClaims(pid, watch)) waiting.insert(pid);
    }
    return waiting;
}

std::set<pid_t> processesHeldBy(pid_t pid) {
    std::set<pid_t> held;
    const auto folder = fs::path("/proc") / std::to_string(pid);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder / "fd", ignored)) {
        // Only a process descriptor's record names a process: "Pid:\t<pid>".
        std::istringstream lines(procText(folder / "fdinfo" / entry.path().filename()));
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find_first_not_of(" \t", 4);
            if (!line.starts_with("Pid:") || at == std::string::npos) continue;
            if (const auto number = numberOf(line.substr(at))) held.insert(*number);
        }
    }
    return held;
}

WaitedRun finishCountingProbeWaits(RunningProgram& program) {
    WaitedRun waited;
    while (!program.hasEnded()) {
        waited.waiters.merge(processesWaitingForAProbe(program.pid()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waited.run = program.finish();
    return waited;
}

}  // namespace testsupport
