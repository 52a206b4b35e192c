/*
 * Lists the local snapshots of a mount point by running tmutil and parsing its text, and mounts
 * one read-only through osascript with administrator rights. Each candidate path's output goes
 * through parseTmutilOutput, and the results are merged without duplicates and sorted again. The
 * id and volumeMountPoint of a listed snapshot are what the mount script is built from. Listing
 * and unmounting swallow a tool that fails to start, while mounting lets that exception through
 * and turns a failing exit code into RecoverySafetyError.
 */
#include "PelorinCore/Engine/APFSSnapshotRescueEngine.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>

#include "HostPlatform/Regex.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/LocalCalendar.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace pelorin {
namespace {

constexpr const char* kBackupTool = "/usr/bin/tmutil";
constexpr const char* kScriptRunner = "/usr/bin/osascript";
constexpr const char* kUnmountTool = "/sbin/umount";
constexpr const char* kMountFailed = "Snapshot mount cancelled or failed.";

// from_chars leaves the value at 0 when the text does not start with a digit.
int number(std::string_view digits) {
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// From "com.apple.TimeMachine.2024-01-15-093000.local" this takes "2024-01-15-093000"; a name
// without such a run of digits gives nothing.
std::optional<std::string> extractTimestampToken(const std::string& name) {
    static const auto expression = host::Regex::compile(R"(\d{4}-\d{2}-\d{2}-\d{6})");
    if (!expression) return std::nullopt;
    const auto match = expression->firstMatch(name);
    return match ? match->group(0) : std::nullopt;
}

// "yyyy-MM-dd-HHmmss" in the local time zone.
std::optional<std::chrono::system_clock::time_point> readTimestampToken(std::string_view token) {
    // The fixed offsets rely on the 17-character shape the expression matched: "2024-01-15-093000"
    // splits into 2024, 1, 15, 9, 30, 0. A token shorter than 15 characters would make substr
    // throw.
    return LocalCalendar::timePoint({number(token.substr(0, 4)), number(token.substr(5, 2)),
                                     number(token.substr(8, 2)), number(token.substr(11, 2)),
                                     number(token.substr(13, 2)), number(token.substr(15, 2))});
}

std::string kindLabel(const std::string& name) {
    if (name.find("TimeMachine") != std::string::npos) return "Time Machine Local APFS";
    if (name.find("os.update") != std::string::npos) return "macOS Update Snapshot";
    return "APFS Local Snapshot";
}

std::optional<std::string> snapshotName(const std::string& trimmedLine) {
    // Text before "com.apple." on the line is dropped, so the name can be handed back to the mount
    // command.
    if (const auto start = trimmedLine.find("com.apple."); start != std::string::npos) {
        return host::trimmingWhitespaceAndNewlines(std::string_view(trimmedLine).substr(start));
    }
    // Without that prefix, a dot is the least a line needs to pass as a name.
    if (trimmedLine.find('.') == std::string::npos) return std::nullopt;
    return trimmedLine;
}

// Later dates first; undated snapshots last; ties keep the listing order.
void sortNewestFirst(std::vector<APFSSnapshotInfo>& snapshots) {
    std::stable_sort(snapshots.begin(), snapshots.end(), [](const APFSSnapshotInfo& a, const APFSSnapshotInfo& b) {
        // Two undated snapshots must compare as equal here, or the ordering would be invalid for
        // the sort.
        if (!a.createdAt || !b.createdAt) return a.createdAt.has_value() && !b.createdAt.has_value();
        return *a.createdAt > *b.createdAt;
    });
}

// The text inside an AppleScript string literal; line breaks join the shell lines so that each
// runs only after the one before succeeded.
std::string appleScriptStringBody(const std::string& script) {
    // One pass over the characters, so a backslash added for a quote is not escaped again. A
    // folder named a"b becomes a\"b and cannot end the literal early.
    std::string body;
    for (const char c : script) {
        if (c == '\\') {
            body += "\\\\";
        } else if (c == '"') {
            body += "\\\"";
        } else if (c == '\n') {
            body += " && ";
        } else {
            body += c;
        }
    }
    return body;
}

}  // namespace

APFSSnapshotRescueEngine::APFSSnapshotRescueEngine() : APFSSnapshotRescueEngine(vyra::ExternalToolRunner::system()) {}

APFSSnapshotRescueEngine::APFSSnapshotRescueEngine(std::shared_ptr<const vyra::ExternalToolRunner> tools)
    : tools_(std::move(tools)) {}

std::vector<APFSSnapshotInfo> APFSSnapshotRescueEngine::listSnapshots(const std::string& forMountPoint) const {
    const auto tool = host::toolPath(kBackupTool);
    if (!tools_->isExecutableFile(tool)) return {};
    // macOS keeps the system and the user's data on separate volumes, so a request for "/" asks
    // about both.
    const std::vector<std::string> candidates =
        forMountPoint == "/" ? std::vector<std::string>{"/", "/System/Volumes/Data"}
                             : std::vector<std::string>{forMountPoint};
    std::vector<APFSSnapshotInfo> snapshots;
    std::set<std::string> seen;
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) continue;
        vyra::VyraProcessResult result;
        try {
            result = tools_->run(tool, {"listlocalsnapshots", candidate});
        } catch (const std::exception&) {
            continue;
        }
        // A failed listing for one path does not discard what the other gave.
        if (result.exitCode != 0) continue;
        for (auto& snapshot : parseTmutilOutput(result.stdoutString(), candidate)) {
            // A snapshot reported for both paths is kept once, with the mount point of the first,
            // "/".
            if (seen.insert(snapshot.id).second) snapshots.push_back(std::move(snapshot));
        }
    }
    // Each listing arrives sorted, but two of them joined are not.
    sortNewestFirst(snapshots);
    return snapshots;
}

std::vector<APFSSnapshotInfo> APFSSnapshotRescueEngine::parseTmutilOutput(const std::string& output,
                                                                          const std::string& volumeMountPoint) {
    std::vector<APFSSnapshotInfo> snapshots;
    std::string_view rest = output;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = host::trimmingWhitespaceAndNewlines(rest.substr(0, end));
        // A last line without a line break leaves the rest empty, which ends the loop.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // The heading is skipped by its wording, because a mount point with a dot in it would make
        // it pass for a name.
        if (line.empty() || host::lowercased(line).starts_with("snapshots for disk")) continue;
        const auto name = snapshotName(line);
        if (!name) continue;
        const auto token = extractTimestampToken(*name);
        // An undated snapshot shows its whole name in place of the token.
        snapshots.push_back(APFSSnapshotInfo{*name, volumeMountPoint, token.value_or(*name),
                                             token ? readTimestampToken(*token) : std::nullopt, kindLabel(*name)});
    }
    sortNewestFirst(snapshots);
    return snapshots;
}

std::string APFSSnapshotRescueEngine::buildReadOnlyMountScript(const APFSSnapshotInfo& snapshot,
                                                               const std::string& mountTarget) {
    // "--" keeps a volume or folder whose name begins with "-" from reading as an option.
    const auto target = vyra::shellSingleQuoted(mountTarget);
    // Quoting here is for the shell only; the AppleScript escaping is applied afterwards, around
    // the finished script. The nobrowse option keeps the mount out of the Finder.
    return "mkdir -p -- " + target + "\n/sbin/mount_apfs -o rdonly,nobrowse -s " +
           vyra::shellSingleQuoted(snapshot.id) + " -- " + vyra::shellSingleQuoted(snapshot.volumeMountPoint) + " " +
           target;
}

std::string APFSSnapshotRescueEngine::buildUnmountScript(const std::string& mountTarget) {
    return std::string(kUnmountTool) + " -- " + vyra::shellSingleQuoted(mountTarget);
}

std::string APFSSnapshotRescueEngine::mountSnapshotReadOnlyWithElevation(const APFSSnapshotInfo& snapshot,
                                                                         const std::string& mountTarget) const {
    // The two script lines reach the shell as "mkdir … && /sbin/mount_apfs …", so no mount is
    // tried when the folder cannot be made.
    const auto command = "do shell script \"" + appleScriptStringBody(buildReadOnlyMountScript(snapshot, mountTarget)) +
                         "\" with administrator privileges";
    const auto result = tools_->run(host::toolPath(kScriptRunner), {"-e", command});
    if (result.exitCode == 0) return mountTarget;
    auto message = host::trimmingWhitespaceAndNewlines(result.stderrString());
    throw RecoverySafetyError(RecoverySafetyError::InvalidPath{message.empty() ? kMountFailed : message});
}

void APFSSnapshotRescueEngine::unmountSnapshot(const std::string& mountTarget) const {
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as missing.
    if (mountTarget.empty() || !std::filesystem::exists(mountTarget, error)) return;
    try {
        // The target is passed as its own argument with no shell between, so it is not quoted as
        // in buildUnmountScript. The exit code is ignored.
        tools_->run(host::toolPath(kUnmountTool), {"--", mountTarget});
    } catch (const std::exception&) {
        // Unmounting is best effort: the system unmounts snapshots on its own in the end.
    }
}

}  // namespace pelorin
