#include "HostPlatform/DiskUtility/VolumeVerification.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "HostPlatform/DiskUtility/DiskContentNames.hpp"
#include "HostPlatform/DiskUtility/FileSystemCheckers.hpp"
#include "HostPlatform/DiskUtility/RecordedFileSystemState.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace host {
namespace {

constexpr const char* kDumpe2fs[] = {"/usr/sbin/dumpe2fs", "/sbin/dumpe2fs"};

// strerror(EIO).
constexpr std::string_view kReadRefused = "Input/output error";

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

std::string partitionTableName(std::string_view type) {
    if (type == "gpt") return "GPT";
    if (type == "dos") return "MBR";
    return std::string(type);
}

// The text as shown: a path or name from outside neither starts a line of its own nor moves the cursor.
std::string shown(std::string_view text) { return withControlCharactersReplaced(text); }

// A tool's output with the device's path as shown, so a line break in an image's folder splits no line.
std::string withPathShown(std::string text, const std::string& path) {
    const auto shownPath = shown(path);
    if (shownPath == path) return text;
    for (auto at = text.find(path); at != std::string::npos; at = text.find(path, at + shownPath.size())) {
        text.replace(at, path.size(), shownPath);
    }
    return text;
}

std::string commandShown(const ToolCommand& command) { return shown(command.displayText()); }

// Where the tool's own read of the bytes a read-failure line of the checker names failed first, when one did.
std::optional<std::string> checkerReadFailure(const FileSystemChecker& checker,
                                              const std::vector<std::string_view>& lines,
                                              const RangeReadFailure& firstFailure) {
    if (!firstFailure) return std::nullopt;
    for (const auto line : lines) {
        if (!checker.isReadFailure(line)) continue;
        const auto ranges = checker.readRangesIn(line);
        if (ranges.empty()) continue;
        if (const auto failed = firstFailure(ranges)) {
            return fmt::format("reading the bytes {} could not read failed at {}", checker.name, *failed);
        }
    }
    return std::nullopt;
}

std::string unreadableMediumReason(const std::string& failedRead) {
    return fmt::format("the medium could not be read ({}); a repair would write to the failing medium, so copy what "
                       "can still be read first",
                       failedRead);
}

// The checker's log, each problem as an "error: " line where it stated it, without its closing verdict.
std::string logWithProblems(const FileSystemChecker& checker, const std::vector<std::string_view>& lines) {
    const auto problems = checker.findingsIn(lines);
    std::string out;
    auto problem = problems.begin();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        while (problem != problems.end() && problem->lastLine < i) ++problem;
        if (problem != problems.end() && problem->firstLine <= i) {
            if (problem->firstLine == i) out += fmt::format("error: {}\n", problem->text);
            continue;
        }
        if (checker.closingVerdict.empty() || !lines[i].ends_with(checker.closingVerdict)) {
            out += fmt::format("{}\n", lines[i]);
        }
    }
    return out;
}

std::string notOpenedReason(const VerifyTarget& target, const std::string& deviceRefusal) {
    return fmt::format("{} could not be opened: {}", shown(target.path), deviceRefusal);
}

// Why a tool that could not look stopped: the device refused it, else its exit status and its last words.
std::string stopReason(const VerifyTarget& target, const ToolCommand& command, int exitCode,
                       const std::vector<std::string_view>& lines, const std::string& deviceRefusal) {
    if (!deviceRefusal.empty()) return notOpenedReason(target, deviceRefusal);
    const auto name = std::filesystem::path(command.executable).filename().string();
    if (lines.empty()) return fmt::format("{} stopped with exit code {}", name, exitCode);
    return fmt::format("{} stopped with exit code {} ({})", name, exitCode, lines.back());
}

std::string startedLine(const VerifyTarget& target) {
    return fmt::format("Started file system verification on {} ({})\n", shown(target.identifier),
                       shown(target.volumeName));
}

std::string finishedLine(const VerifyTarget& target) {
    return fmt::format("Finished file system verification on {} ({})\n", shown(target.identifier),
                       shown(target.volumeName));
}

std::string repairLine(const FileSystemChecker& checker, const VerifyTarget& target) {
    return fmt::format("Repair command: {}\n", shown(repairCommandText(checker, target.path)));
}

// Why a volume of no recognised file system is not checked: a whole disk's table and its partitions, or nothing.
std::string unrecognisedReason(const VerifyTarget& target) {
    if (target.partitionTableType.empty()) return "no file system recognised";
    const auto table = fmt::format("{} holds a {} partition table, not a file system", shown(target.identifier),
                                   partitionTableName(target.partitionTableType));
    if (!target.partitions) return table + "; attach it with partition scanning (losetup -r -P) to verify its partitions";
    if (target.partitions->empty()) return table + ", and no partitions";
    std::string partitions;
    for (const auto& partition : *target.partitions) {
        partitions += (partitions.empty() ? "" : ", ") + shown(partition);
    }
    return fmt::format("{}; verify its partitions: {}", table, partitions);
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

// What the reads of the medium say of a run: a failed read of the medium, a read failure the checker claimed that
// nothing could confirm or refute, or a count of the checker's that the folders read disagree with; none of them
// when its findings stand. And what was left unread of a pass.
struct ReadOutcome {
    std::optional<std::string> failure;
    std::optional<std::string> unconfirmed;  // the checker's line
    std::optional<std::string> miscounted;   // why the checker's count is not the volume's
    std::vector<std::string> notRead;
};

// Why a checker's count is not that of the folders read; none when they agree.
std::optional<std::string> countDisagreement(const FileSystemChecker& checker, FolderCount counted, FolderCount read) {
    constexpr std::string_view kUnchecked = "so part of the volume went unchecked";
    if (!checker.countsFoldersAsFiles) {
        if (counted == read) return std::nullopt;
        return fmt::format("{} counted {} folders and {} files where the folders read hold {} and {}, {}",
                           checker.name, counted.folders, counted.files, read.folders, read.files, kUnchecked);
    }
    // Every entry below the root, its own folders too.
    const auto entries = read.files + (read.folders > 0 ? read.folders - 1 : 0);
    if (counted.files == entries) return std::nullopt;
    return fmt::format("{} counted {} files where the folders read hold {} (of them {} folders below the root), {}",
                       checker.name, counted.files, entries, entries - read.files, kUnchecked);
}

// A clean pass read only what the file system has in use: the rest of its tables and records may lie on sectors
// the medium no longer gives back, and a checker that lost a folder may say nothing of it. The records and every
// folder are read before the pass is taken for the volume's; the kernel's log is not asked, so that the verdict is
// the same for whoever asks.
ReadOutcome passOutcome(const FileSystemChecker& checker, const std::vector<std::string_view>& lines,
                        const MediumReads& medium) {
    const auto records = medium.readRecords ? medium.readRecords(RecordScope::recordsAndFolders) : RecordReads{};
    if (records.outcome == RecordReads::Outcome::failed) return {records.failedRead, {}, {}, {}};
    if (records.count && checker.countIn != nullptr) {
        for (const auto line : lines) {
            const auto counted = checker.countIn(line);
            const auto disagreement = counted ? countDisagreement(checker, *counted, *records.count) : std::nullopt;
            if (disagreement) return {{}, {}, disagreement, {}};
        }
    }
    return {{}, {}, {}, records.notRead};
}

ReadOutcome readOutcome(const FileSystemChecker& checker, const std::vector<std::string_view>& lines,
                        CheckerFinding finding, const MediumReads& medium) {
    if (finding == CheckerFinding::clean) return passOutcome(checker, lines, medium);
    // A medium that failed a read tells nothing about the file system on it, and a repair would write to it. What
    // the tool reads again itself comes first, so that whoever asks is told the same: the bytes a line of the
    // checker names, then the records the checker reads first.
    if (const auto failed = checkerReadFailure(checker, lines, medium.firstFailure)) return {*failed, {}, {}, {}};
    const auto claimed = std::find_if(lines.begin(), lines.end(), checker.isReadFailure);
    const bool claimsReadFailure = claimed != lines.end();
    const bool kernelSawFailure = !medium.kernelReadError.empty();
    if (!claimsReadFailure && !kernelSawFailure && finding != CheckerFinding::errorsFound) return {};
    // A read the checker says failed without naming where may have been of any folder.
    const auto scope = claimsReadFailure ? RecordScope::recordsAndFolders : RecordScope::records;
    const auto records = medium.readRecords ? medium.readRecords(scope) : RecordReads{};
    if (records.outcome == RecordReads::Outcome::failed) return {records.failedRead, {}, {}, {}};
    // A checker that stopped at a read the system answered with EIO says so in the system's words; nothing it
    // found is shown, so its word is taken as it stands.
    const auto refused = std::find_if(lines.begin(), lines.end(), [&](std::string_view line) {
        return checker.isReadFailure(line) && line.find(kReadRefused) != std::string_view::npos;
    });
    if (finding == CheckerFinding::stopped && refused != lines.end()) return {std::string(*refused), {}, {}, {}};
    // Only root's kernel log is left: it saw a failed read the tool's own reads did not come upon.
    if (kernelSawFailure) {
        return {claimsReadFailure ? std::string(*claimed) : "kernel: " + shown(medium.kernelReadError), {}, {}, {}};
    }
    // Where the records cannot be located, the kernel's silence during the run is its word that nothing failed.
    if (claimsReadFailure && finding == CheckerFinding::errorsFound &&
        records.outcome == RecordReads::Outcome::notLocated && !medium.kernelLogWatched) {
        return {{}, std::string(*claimed), {}, {}};
    }
    return {};
}

std::string unconfirmedReadReason(const FileSystemChecker& checker, const std::string& line) {
    return fmt::format("{} said a read failed ({}), and whether the medium failed could not be told: the kernel's "
                       "log of failed reads needs root, and the file system's records could not be located to be "
                       "read again; a repair is not safe before that is known",
                       checker.name, line);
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
    if (target.fileSystemType.empty()) {
        plan.refusal = notCheckedAnswer(target.volumeName, unrecognisedReason(target));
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
                              const MediumReads& medium) {
    const auto output = withPathShown(checkerOutput, target.path);
    const auto errors = withPathShown(checkerErrors, target.path);
    const auto lines = linesOf(output, errors);
    const auto* checker = checkerFor(target.fileSystemType);
    ToolAnswer answer;
    auto& out = answer.standardOutput;
    out += startedLine(target);
    out += "Verifying file system\n";
    out += fmt::format("Performing {}\n", commandShown(check));

    // Every checker's 0 is a clean pass; other statuses mean what the checker's own table says.
    auto finding = findingOf(target, checkerExitCode);
    // A checker that stopped at a file system it found invalid (a superblock with no backup to take over) found it
    // corrupt; its records are read again before that is taken, as for any finding.
    if (finding == CheckerFinding::stopped && checker != nullptr && checker->isInvalidStructure != nullptr &&
        std::any_of(lines.begin(), lines.end(), checker->isInvalidStructure)) {
        finding = CheckerFinding::errorsFound;
    }
    const auto reading = checker != nullptr ? readOutcome(*checker, lines, finding, medium) : ReadOutcome{};
    const auto& readFailure = reading.failure;
    if (finding == CheckerFinding::errorsFound && !readFailure && !reading.unconfirmed && checker != nullptr) {
        out += logWithProblems(*checker, lines);
    } else {
        for (const auto line : lines) out += fmt::format("{}\n", line);
    }
    std::string notCheckedReason;
    if (readFailure) {
        out += fmt::format("The volume {} could not be read to the end: its medium failed a read.\n",
                           shown(target.volumeName));
        notCheckedReason = unreadableMediumReason(*readFailure);
    } else if (reading.unconfirmed) {
        out += fmt::format("The volume {} could not be verified: a failed read its checker reported could not be "
                           "confirmed.\n",
                           shown(target.volumeName));
        notCheckedReason = unconfirmedReadReason(*checker, *reading.unconfirmed);
    } else if (reading.miscounted) {
        out += fmt::format("The volume {} could not be verified: its checker did not count what its folders hold.\n",
                           shown(target.volumeName));
        notCheckedReason = *reading.miscounted;
    } else if (finding == CheckerFinding::clean) {
        out += fmt::format("The volume {} appears to be OK.\n", shown(target.volumeName));
        for (const auto& unread : reading.notRead) out += fmt::format("Not read: {}.\n", unread);
    } else if (finding == CheckerFinding::errorsFound) {
        out += fmt::format("The volume {} was found corrupt and needs to be repaired.\n", shown(target.volumeName));
        if (checker != nullptr) out += repairLine(*checker, target);
        answer.standardError = "Error: File system verify or repair failed.\n";
    } else {
        out += fmt::format("The volume {} could not be verified completely.\n", shown(target.volumeName));
        notCheckedReason = stopReason(target, check, checkerExitCode, lines, medium.deviceRefusal);
    }
    out += fmt::format("File system check exit code is {}.\n", checkerExitCode);
    out += finishedLine(target);
    if (!notCheckedReason.empty()) answer.standardError = notCheckedAnswer(target.volumeName, notCheckedReason).standardError;
    if (checkerExitCode != 0 || !notCheckedReason.empty()) answer.exitCode = 1;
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
    out += fmt::format("Performing {}\n", commandShown(reading));
    out += fmt::format("Filesystem state: {}\n", recorded->state);
    out += fmt::format("FS Error count: {}\n", recorded->errorCount);
    for (const auto& line : recorded->errorLines) out += line + "\n";
    if (recorded->hasRecordedErrors()) {
        const auto errors = recorded->errorCount > 0 ? fmt::format("recorded {} error(s)", recorded->errorCount)
                                                     : std::string("is marked as having errors");
        out += fmt::format("Error: the file system of {} {} since it was last checked.\n", target.volumeName, errors);
        out += fmt::format("The volume {} needs a full check, unmounted, to repair them.\n", target.volumeName);
        out += repairLine(*checkerFor(target.fileSystemType), target);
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

ToolAnswer notOpenedAnswer(const VerifyTarget& target, const std::string& deviceRefusal) {
    return notCheckedAnswer(target.volumeName, notOpenedReason(target, deviceRefusal));
}

ToolAnswer unreadableMediumAnswer(const VerifyTarget& target, const std::string& failedRead) {
    return notCheckedAnswer(target.volumeName, unreadableMediumReason(failedRead));
}

ToolAnswer notCheckedAnswer(const std::string& volumeName, const std::string& reason) {
    return {"", fmt::format("The volume {} could not be checked: {}.\n", shown(volumeName), reason), 1};
}

}  // namespace host
