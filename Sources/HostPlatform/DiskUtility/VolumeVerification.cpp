#include "HostPlatform/DiskUtility/VolumeVerification.hpp"

#include <fmt/format.h>

#include <string_view>

#include "HostPlatform/DiskUtility/DiskContentNames.hpp"

namespace host {
namespace {

constexpr const char* kFsck = "/usr/sbin/fsck";

struct Checker {
    std::string_view fileSystemType;  // as lsblk and blkid name it
    std::string_view fsckType;        // fsck -t, and the fsck.<type> program
    bool force;                       // checkers that skip a clean-marked file system unless forced
};

// File systems whose checker can look without changing anything (-n).
constexpr Checker kCheckers[] = {
    {"ext2", "ext2", true}, {"ext3", "ext3", true},   {"ext4", "ext4", true},
    {"vfat", "vfat", false}, {"msdos", "vfat", false}, {"exfat", "exfat", false}, {"hfsplus", "hfsplus", true},
};

const Checker* checkerFor(std::string_view fileSystemType) {
    for (const auto& checker : kCheckers) {
        if (checker.fileSystemType == fileSystemType) return &checker;
    }
    return nullptr;
}

// The checker's notes about checking a mounted file system read-only: expected for a live check, and
// not about the volume's health.
bool isLiveCheckNote(std::string_view line) {
    return (line.starts_with("Warning!") && line.find(" is mounted.") != std::string_view::npos) ||
           line.starts_with("Warning: skipping journal recovery because doing a read-only filesystem check.");
}

void appendLines(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        if (!isLiveCheckNote(line)) {
            out.append(line);
            out.push_back('\n');
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

VerifyPlan planVerification(const VerifyTarget& target, const std::function<bool(const std::string&)>& isExecutable) {
    VerifyPlan plan;
    if (target.fileSystemType.empty()) {
        // Nothing recognised the file system: fsck probes it again itself (and falls back to the ext checker,
        // which still finds an ext file system through its backup superblocks).
        plan.check = ToolCommand{kFsck, {"-T", "-n", "-f", target.path}};
        return plan;
    }
    const auto* checker = checkerFor(target.fileSystemType);
    const auto name = fileSystemNames(target.fileSystemType, "").name;
    if (checker == nullptr) {
        plan.refusal = {"", fmt::format("Verification of {} volumes is not available: there is no read-only checker "
                                        "for {}.\n", name, target.fileSystemType), 1};
        return plan;
    }
    const auto program = fmt::format("fsck.{}", checker->fsckType);
    if (!isExecutable("/usr/sbin/" + program) && !isExecutable("/sbin/" + program)) {
        plan.refusal = {"", fmt::format("Verification of {} volumes needs {}, which is not installed.\n", name, program),
                        1};
        return plan;
    }
    ToolCommand check{kFsck, {"-T", "-n", "-t", std::string(checker->fsckType)}};
    if (checker->force) check.arguments.push_back("-f");
    check.arguments.push_back(target.path);  // absolute, so never taken for an option
    plan.check = std::move(check);
    return plan;
}

ToolAnswer verificationAnswer(const VerifyTarget& target, const ToolCommand& check, int checkerExitCode,
                              const std::string& checkerOutput, const std::string& checkerErrors,
                              const std::string& deviceRefusal) {
    ToolAnswer answer;
    auto& out = answer.standardOutput;
    out += fmt::format("Started file system verification on {} ({})\n", target.identifier, target.volumeName);
    out += "Verifying file system\n";
    out += fmt::format("Performing {}\n", check.displayText());
    appendLines(out, checkerOutput);
    appendLines(out, checkerErrors);
    // fsck's exit status: bits 1, 2 and 4 mean errors were found; the higher bits that it could not finish.
    const bool foundErrors = (checkerExitCode & 7) != 0;
    if (checkerExitCode == 0) {
        out += fmt::format("The volume {} appears to be OK.\n", target.volumeName);
    } else if (foundErrors) {
        out += fmt::format("The volume {} was found corrupt and needs to be repaired.\n", target.volumeName);
    } else {
        out += fmt::format("The volume {} could not be verified completely.\n", target.volumeName);
    }
    out += fmt::format("File system check exit code is {}.\n", checkerExitCode);
    out += fmt::format("Finished file system verification on {} ({})\n", target.identifier, target.volumeName);
    if (checkerExitCode != 0) answer.exitCode = 1;
    if (foundErrors) {
        answer.standardError = "Error: File system verify or repair failed.\n";
    } else if (checkerExitCode != 0) {
        const auto why = deviceRefusal.empty()
                             ? fmt::format("the checker stopped with exit code {}", checkerExitCode)
                             : fmt::format("{} could not be opened: {}", target.path, deviceRefusal);
        answer.standardError = fmt::format("The volume {} could not be checked: {}.\n", target.volumeName, why);
    }
    return answer;
}

}  // namespace host
