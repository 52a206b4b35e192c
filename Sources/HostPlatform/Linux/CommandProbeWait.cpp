#include "HostPlatform/Linux/CommandProbeWait.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "HostPlatform/Disks/DiskAliasName.hpp"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kDrives = "drives";
constexpr std::string_view kDiskPrefix = "disk:";

// "<what> <deadline>": what is "drives" or "disk:" and an alias; the deadline is the steady clock's count, which
// every process of the machine shares.
void tell(std::string_view what) {
    const auto deadline = Clock::now() + ProbeWait{}.limit;
    const auto text = fmt::format("{} {}", what, deadline.time_since_epoch().count());
    ::setenv(std::string(kProbeWaitVariable).c_str(), text.c_str(), 1);
}

// What this program was told and until when; none when it was told nothing it can read.
std::optional<std::pair<std::string, Clock::time_point>> told() {
    const char* variable = std::getenv(std::string(kProbeWaitVariable).c_str());
    if (variable == nullptr) return std::nullopt;
    const std::string text = variable;
    const auto space = text.find(' ');
    if (space == std::string::npos) return std::nullopt;
    Clock::rep count = 0;
    try {
        std::size_t used = 0;
        count = std::stoll(text.substr(space + 1), &used);
        if (used != text.size() - space - 1) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::pair(text.substr(0, space), Clock::time_point(Clock::duration(count)));
}

}  // namespace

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
