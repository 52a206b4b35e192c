#include "PelorinCore/Engine/RescueToolHandoff.hpp"

#include <unistd.h>

#include <fstream>

#include "HostPlatform/Paths.hpp"
#include "PelorinCore/Engine/PrivilegedRawDeviceAccess.hpp"
#include "PelorinCore/Engine/RawAccessHost.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace pelorin::PrivilegedRawDeviceAccess {
namespace {

constexpr const char* toolName = "pelorin-cli";

std::optional<std::filesystem::path> executableFile(const std::filesystem::path& candidate) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(candidate, error);
    if (error || !std::filesystem::is_regular_file(resolved, error) || ::access(resolved.c_str(), X_OK) != 0) {
        return std::nullopt;
    }
    return resolved;
}

std::optional<std::filesystem::path> runningProgram() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return program;
}

std::string firstArgument() {
    std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    std::getline(commandLine, argument, '\0');
    return argument;
}

// Where a raw read needs the disk unmounted (a Mac), the disk utility unmounts the whole disk. Linux reads a
// mounted disk as it is; there the volumes of a disk being rescued are unmounted with umount, so nothing writes
// to the failing disk during the scan.
std::string unmountingFirst(const std::string& wholeDisk) {
    if (RawAccessHost::current().unmountsForRawAccess()) return "diskutil unmountDisk /dev/" + wholeDisk + " && ";
    std::string commands;
    for (const auto& mountPoint : discoverMountedVolumePaths(wholeDisk)) {
        commands += "sudo umount " + vyra::shellSingleQuoted(mountPoint) + " && ";
    }
    return commands;
}

}  // namespace

std::optional<std::filesystem::path> locateHelperCLI() {
    std::vector<std::filesystem::path> candidates;
    if (const auto program = runningProgram()) candidates.push_back(program->parent_path() / toolName);
    if (const auto argument = firstArgument(); !argument.empty()) {
        std::error_code error;
        const auto resolved = std::filesystem::canonical(argument, error);
        if (!error) candidates.push_back(resolved.parent_path() / toolName);
    }
    const auto home = host::paths::home();
    candidates.push_back(home / "Applications/Pelorin.app/Contents/MacOS" / toolName);
    candidates.push_back(home / ".local/bin/pelorin");
    for (const auto& candidate : candidates) {
        if (auto found = executableFile(candidate)) return found;
    }
    return std::nullopt;
}

std::string buildTerminalScanCommand(const std::string& devicePath) {
    // Written out in full: a "~" inside the quotes would not be expanded by the shell.
    const auto tool = locateHelperCLI().value_or(host::paths::home() / ".local/bin/pelorin");
    const std::string scan =
        "sudo " + vyra::shellSingleQuoted(tool.string()) + " scan " + vyra::shellSingleQuoted(devicePath) +
        " --out ~/Desktop/Pelorin-Recovered";
    const auto wholeDisk = wholeDiskIdentifier(devicePath);
    if (!wholeDisk || *wholeDisk == "disk0") return scan;
    return unmountingFirst(*wholeDisk) + scan;
}

}  // namespace pelorin::PrivilegedRawDeviceAccess
