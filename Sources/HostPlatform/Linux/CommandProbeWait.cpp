#include "HostPlatform/Linux/CommandProbeWait.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Processes/ProcessAncestry.hpp"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kDrives = "drives";
constexpr std::string_view kDiskPrefix = "disk:";

// A process as "<pid>:<start>": what a told wait is marked with, so that only the telling program and its own
// children take it. One kept in a user's environment (sudo -E, su without a login) names some process of that
// user's session, never the parent of the program that finds it, so no top-level program is steered by it.
std::optional<std::string> markOf(pid_t pid) {
    const auto start = processStartOf(pid);
    if (!start) return std::nullopt;
    return fmt::format("{}:{}", pid, *start);
}

// "<what> <deadline> <mark>": what is "drives" or "disk:" and an alias; the deadline is the steady clock's count,
// which every process of the machine shares; the mark is the telling program's.
struct Told {
    std::string what;
    Clock::time_point deadline;
    std::string mark;
};

std::optional<Told> toldInEnvironment() {
    const char* variable = std::getenv(std::string(kProbeWaitVariable).c_str());
    if (variable == nullptr) return std::nullopt;
    const std::string_view text = variable;
    const auto first = text.find(' ');
    const auto second = first == std::string_view::npos ? first : text.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto count = text.substr(first + 1, second - first - 1);
    Clock::rep ticks = 0;
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), ticks);
    if (error != std::errc() || end != count.data() + count.size()) return std::nullopt;
    return Told{std::string(text.substr(0, first)), Clock::time_point(Clock::duration(ticks)),
                std::string(text.substr(second + 1))};
}

void tellUntil(std::string_view what, Clock::time_point deadline) {
    const auto mark = markOf(::getpid());
    if (!mark) return;  // without a mark no child would take it: each waits as a listing does
    const auto text = fmt::format("{} {} {}", what, deadline.time_since_epoch().count(), *mark);
    ::setenv(std::string(kProbeWaitVariable).c_str(), text.c_str(), 1);
}

// What this program was told and until when: by itself, or by its parent where it did not hand that on (a
// program that does not start others); none otherwise.
std::optional<std::pair<std::string, Clock::time_point>> told() {
    auto command = toldInEnvironment();
    if (!command || (command->mark != markOf(::getpid()) && command->mark != markOf(::getppid()))) return std::nullopt;
    return std::pair(std::move(command->what), command->deadline);
}

// A wait told again is narrowed, never lengthened: the deadline this program was told stands.
void tell(std::string_view what) {
    auto deadline = Clock::now() + ProbeWait{}.limit;
    if (const auto earlier = told()) deadline = std::min(deadline, earlier->second);
    tellUntil(what, deadline);
}

}  // namespace

void takeProbeWaitFromParent() {
    const auto command = toldInEnvironment();
    if (command && command->mark == markOf(::getppid())) {
        tellUntil(command->what, command->deadline);
    } else {
        ::unsetenv(std::string(kProbeWaitVariable).c_str());
    }
}

void waitForDrivesOnly() { tell(kDrives); }

void waitForOneDisk(std::string_view identifier) {
    const auto name = parseDiskAlias(identifier);
    // Nothing that names no disk is told: a command about no disk waits as a listing does.
    if (name) tell(fmt::format("{}{}", kDiskPrefix, DiskAliasName{name->disk, std::nullopt}.text()));
}

ProbeWait commandProbeWait(const DiskAliasTable& aliases) {
    ProbeWait wait;
    const auto command = told();
    if (!command) return wait;
    const std::string_view what = command->first;
    if (what == kDrives) {
        wait.drivesOnly = true;
    } else if (what.starts_with(kDiskPrefix)) {
        const auto* disk = aliases.disk(what.substr(kDiskPrefix.size()));
        // A disk that is not here has no probe to wait for (its kernel name may be another disk's now).
        wait.onlyDisk = disk != nullptr && disk->present ? disk->kernelName : std::string(what);
    } else {
        return wait;
    }
    wait.until = command->second;
    return wait;
}

bool toldDrivesOnly() {
    const auto command = told();
    return command && command->first == kDrives;
}

std::optional<std::string> toldOneDisk() {
    const auto command = told();
    if (!command || !command->first.starts_with(kDiskPrefix)) return std::nullopt;
    return command->first.substr(kDiskPrefix.size());
}

}  // namespace host
