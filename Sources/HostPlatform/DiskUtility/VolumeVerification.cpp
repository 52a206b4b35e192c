#include "HostPlatform/DiskUtility/VolumeVerification.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "HostPlatform/DiskUtility/DiskContentNames.hpp"
#include "HostPlatform/DiskUtility/FileSystemCheckers.hpp"
#include "HostPlatform/DiskUtility/RecordedFileSystemState.hpp"

namespace host {
namespace {

constexpr const char* kDumpe2fs[] = {"/usr/sbin/dumpe2fs", "/sbin/dumpe2fs"};
// strerror(EIO), as every checker prints a read the medium refused.
constexpr std::string_view kReadFailure = "Input/output error";

bool isExtFileSystem(std::string_view type) { return type == "ext2" || type == "ext3" || type == "ext4"; }

// e2fsck's notes about checking a volume mounted read-only: expected there, and not about the volume's health.
bool isMountedCheckNote(std::string_view line) {
    return (line.starts_with("Warning!") && line.find(" is mounted.") != std::string_view::npos) ||
           line.starts_with("Warning: skipping journal recovery because doing a read-only filesystem check.");
}

// The non-empty lines of a tool's output and then of its errors, as shown.
std::vector<std::string_view> linesOf(std::string_view output, std::string_view errors) {
    std::vector<std::string_view> lines;
    for (auto text : {output, errors}) {
        while (!text.empty()) {
            const auto end = text.find('\n');
            const auto line = text.substr(0, end);
            if (!line.empty() && !isMountedCheckNote(line)) lines.push_back(line);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
    }
    return lines;
}

std::optional<std::string_view> readFailureLine(const std::vector<std::string_view>& lines) {
    for (const auto line : lines) {
        if (line.find(kReadFailure) != std::string_view::npos) return line;
    }
    return std::nullopt;
}

// Why a tool that could not look stopped: the device refused it, else its exit status and its last words.
std::string stopReason(const VerifyTarget& target, const ToolCommand& command, int exitCode,
                       const std::vector<std::string_view>& lines, const std::string& deviceRefusal) {
    if (!deviceRefusal.empty()) return fmt::format("{} could not be opened: {}", target.path, deviceRefusal);
    const auto name = std::filesystem::path(command.executable).filename().string();
    if (lines.empty()) return fmt::format("{} stopped with exit code {}", name, exitCode);
    return fmt::format("{} stopped with exit code {} ({})", name, exitCode, lines.back());
}

std::string startedLine(const VerifyTarget& target) {
    return fmt::format("Started file system verification on {} ({})\n", target.identifier, target.volumeName);
}

std::string finishedLine(const VerifyTarget& target) {
    return fmt::format("Finished file system verification on {} ({})\n", target.identifier, target.volumeName);
}

std::string mountedReadWriteReason(const VerifyTarget& target) {
    return fmt::format("{} is mounted read-write, and a full check needs it unmounted or mounted read-only",
                       target.volumeName);
}

// What a checker's exit status says, read by the table of the checker for the target's file system.
CheckerFinding findingOf(const VerifyTarget& target, int checkerExitCode) {
    if (checkerExitCode == 0) return CheckerFinding::clean;
    const auto* checker = checkerFor(target.fileSystemType);
    return checker != nullptr ? checker->findingOf(checkerExitCode) : CheckerFinding::stopped;
}

}  // namespace

VerifyPlan planVerification(const VerifyTarget& target, const std::function<bool(const std::string&)>& isExecutable) {
    VerifyPlan plan;
    if (target.mountedReadWrite) {
        if (!isExtFileSystem(target.fileSystemType)) {
            plan.refusal = notCheckedAnswer(target.volumeName, mountedReadWriteReason(target));
            return plan;
        }
        for (const auto* program : kDumpe2fs) {
            if (!isExecutable(program)) continue;
            plan.command = ToolCommand{program, {"-h", target.path}};
            plan.kind = VerifyPlan::Kind::recordedState;
            return plan;
        }
        plan.refusal = notCheckedAnswer(target.volumeName, mountedReadWriteReason(target) +
                                                               "; reading its recorded state needs dumpe2fs, which "
                                                               "is not installed");
        return plan;
    }
    const auto* checker = checkerFor(target.fileSystemType);
    const auto name = fileSystemNames(target.fileSystemType, "").name;
    if (checker == nullptr) {
        plan.refusal = {"", fmt::format("Verification of {} volumes is not available: there is no read-only checker "
                                        "for {}.\n", name, target.fileSystemType), 1};
        return plan;
    }
    plan.command = checkCommand(*checker, target.path, isExecutable);
    if (!plan.command) {
        plan.refusal = {"", fmt::format("Verification of {} volumes needs {}, which is not installed.\n", name,
                                        checker->name), 1};
    }
    return plan;
}

bool answerMayNameDeviceRefusal(const VerifyTarget& target, VerifyPlan::Kind kind, int exitCode) {
    if (exitCode == 0) return false;
    // A recorded state is read only from a run that ended well; any other run stops, and says why.
    if (kind == VerifyPlan::Kind::recordedState) return true;
    return findingOf(target, exitCode) == CheckerFinding::stopped;
}

ToolAnswer verificationAnswer(const VerifyTarget& target, const ToolCommand& check, int checkerExitCode,
                              const std::string& checkerOutput, const std::string& checkerErrors,
                              const std::string& deviceRefusal) {
    const auto lines = linesOf(checkerOutput, checkerErrors);
    ToolAnswer answer;
    auto& out = answer.standardOutput;
    out += startedLine(target);
    out += "Verifying file system\n";
    out += fmt::format("Performing {}\n", check.displayText());
    for (const auto line : lines) out += fmt::format("{}\n", line);

    // Every checker's 0 is a clean pass; other statuses mean what the checker's own table says.
    const auto finding = findingOf(target, checkerExitCode);
    // A medium that failed a read tells nothing about the file system on it, and a repair would write to it.
    const auto readFailure = checkerExitCode != 0 ? readFailureLine(lines) : std::nullopt;
    std::string notCheckedReason;
    if (readFailure) {
        out += fmt::format("The volume {} could not be read to the end: its medium failed a read.\n", target.volumeName);
        notCheckedReason = fmt::format("the medium could not be read ({}); a repair would write to the failing "
                                       "medium, so copy what can still be read first",
                                       *readFailure);
    } else if (finding == CheckerFinding::clean) {
        out += fmt::format("The volume {} appears to be OK.\n", target.volumeName);
    } else if (finding == CheckerFinding::errorsFound) {
        out += fmt::format("The volume {} was found corrupt and needs to be repaired.\n", target.volumeName);
        answer.standardError = "Error: File system verify or repair failed.\n";
    } else {
        out += fmt::format("The volume {} could not be verified completely.\n", target.volumeName);
        notCheckedReason = stopReason(target, check, checkerExitCode, lines, deviceRefusal);
    }
    out += fmt::format("File system check exit code is {}.\n", checkerExitCode);
    out += finishedLine(target);
    if (!notCheckedReason.empty()) answer.standardError = notCheckedAnswer(target.volumeName, notCheckedReason).standardError;
    if (checkerExitCode != 0) answer.exitCode = 1;
    return answer;
}

ToolAnswer recordedStateAnswer(const VerifyTarget& target, const ToolCommand& reading, int exitCode,
                               const std::string& output, const std::string& errors,
                               const std::string& deviceRefusal) {
    const auto recorded = exitCode == 0 ? parseRecordedFileSystemState(output) : std::nullopt;
    if (!recorded) {
        const auto why = stopReason(target, reading, exitCode, linesOf(output, errors), deviceRefusal);
        return notCheckedAnswer(target.volumeName,
                                fmt::format("{}; its recorded state could not be read either: {}",
                                            mountedReadWriteReason(target), why));
    }
    ToolAnswer answer;
    auto& out = answer.standardOutput;
    out += startedLine(target);
    out += fmt::format("The volume {} is mounted read-write: reading the state its file system recorded\n",
                       target.volumeName);
    out += fmt::format("Performing {}\n", reading.displayText());
    out += fmt::format("Filesystem state: {}\n", recorded->state);
    out += fmt::format("FS Error count: {}\n", recorded->errorCount);
    for (const auto& line : recorded->errorLines) out += line + "\n";
    if (recorded->hasRecordedErrors()) {
        const auto errors = recorded->errorCount > 0 ? fmt::format("recorded {} error(s)", recorded->errorCount)
                                                     : std::string("is marked as having errors");
        out += fmt::format("Error: the file system of {} {} since it was last checked.\n", target.volumeName, errors);
        out += fmt::format("The volume {} needs a full check, unmounted, to repair them.\n", target.volumeName);
        out += finishedLine(target);
        answer.standardError = "Error: File system verify or repair failed.\n";
        answer.exitCode = 1;
        return answer;
    }
    out += finishedLine(target);
    answer.standardError =
        notCheckedAnswer(target.volumeName, fmt::format("{}; the file system itself records no errors (state: {})",
                                                        mountedReadWriteReason(target), recorded->state))
            .standardError;
    answer.exitCode = 1;
    return answer;
}

ToolAnswer notCheckedAnswer(const std::string& volumeName, const std::string& reason) {
    return {"", fmt::format("The volume {} could not be checked: {}.\n", volumeName, reason), 1};
}

}  // namespace host
