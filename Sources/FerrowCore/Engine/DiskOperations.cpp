/*
 * Runs the disk utility's eject, unmount and mount commands. Each goes through one shared function
 * that reduces the identifier to its bare form, runs the tool and turns a non-zero exit into an
 * error with the tool's own message. Ejecting all external disks repeats the single eject and
 * collects the outcomes instead of throwing the errors it handles.
 */
#include <system_error>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "FerrowCore/Models/DiskOperationError.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/System/VyraProcessError.hpp"

namespace ferrow {
namespace {

// Copies the stretches between matches in one pass, with `from` marking the first character not
// yet copied. The part must not be empty, as an empty match would never move `from` forward.
std::string removingAll(std::string text, std::string_view part) {
    std::string result;
    std::size_t from = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, from)) {
        result.append(text, from, at - from);
        from = at + part.size();
    }
    result.append(text, from);
    return result;
}

enum class FailureKind { eject, mount };

struct DiskCommand {
    std::string_view verb;
    FailureKind failure;
    // eject tidies the fallback reason too; mount and unmount pass the tool's output on as it came.
    bool trimsOutputReason;
};

std::string runDiskCommand(const DiskUtilityTool& tool, const DiskCommand& command, std::string_view identifier) {
    // The tool gets only the bare form, while the error for a rejected identifier carries the text
    // as the caller gave it.
    auto sanitized = DiskDiscoveryEngine::sanitizeDiskIdentifier(identifier);
    if (!sanitized || sanitized->empty())
        throw DiskOperationError(DiskOperationError::InvalidDiskIdentifier{std::string(identifier)});

    const auto result = tool.run({std::string(command.verb), *sanitized});
    if (result.exitCode == 0) return host::trimmingWhitespaceAndNewlines(result.stdoutString());

    // The error stream is preferred as the reason; standard output stands in only when that stream
    // is blank.
    auto reason = host::trimmingWhitespaceAndNewlines(result.stderrString());
    if (reason.empty()) {
        reason = command.trimsOutputReason ? host::trimmingWhitespaceAndNewlines(result.stdoutString())
                                           : result.stdoutString();
    }
    if (command.failure == FailureKind::mount)
        throw DiskOperationError(DiskOperationError::MountFailed{std::move(*sanitized), std::move(reason)});
    // The identifier is moved only now, after the run has used it.
    throw DiskOperationError(DiskOperationError::EjectFailed{std::move(*sanitized), std::move(reason)});
}

}  // namespace

std::optional<std::string> DiskDiscoveryEngine::sanitizeDiskIdentifier(std::string_view identifier) {
    // "/dev/r" must go first. "/dev/rdisk4" then becomes "disk4"; removing "/dev/" first would
    // leave "rdisk4", which the prefix test rejects.
    auto bare =
        host::trimmingWhitespaceAndNewlines(removingAll(removingAll(std::string(identifier), "/dev/r"), "/dev/"));
    if (!bare.starts_with("disk")) return std::nullopt;
    // The argument is a set of characters, not a pattern: "disk4s1" passes, while "disk4 -x" is
    // rejected at the space.
    if (bare.find_first_not_of("disk0123456789s") != std::string::npos) return std::nullopt;
    return bare;
}

std::string DiskDiscoveryEngine::eject(std::string_view identifier) const {
    return runDiskCommand(*tool_, {"eject", FailureKind::eject, true}, identifier);
}

std::string DiskDiscoveryEngine::unmount(std::string_view identifier, bool wholeDisk) const {
    // A failed unmount is reported as an eject failure; the error kind does not tell the two
    // apart.
    return runDiskCommand(*tool_, {wholeDisk ? "unmountDisk" : "unmount", FailureKind::eject, false}, identifier);
}

std::string DiskDiscoveryEngine::mount(std::string_view identifier) const {
    return runDiskCommand(*tool_, {"mount", FailureKind::mount, false}, identifier);
}

DiskDiscoveryEngine::EjectAllResult DiskDiscoveryEngine::ejectAllExternal(
    const std::vector<PhysicalDiskInfo>& disks) const {
    EjectAllResult outcome;
    for (const auto& disk : disks) {
        // Disks passed over here appear in neither result list.
        if (!disk.isExternalPhysical()) continue;
        // The try block sits inside the loop so that one busy disk does not keep the rest from
        // being ejected. A disk is listed as ejected only after the call returns.
        try {
            eject(disk.id);
            outcome.ejected.push_back(disk.id);
        } catch (const DiskOperationError& error) {
            outcome.failed.push_back({disk.id, error.localizedDescription()});
        } catch (const vyra::VyraProcessError& error) {
            outcome.failed.push_back({disk.id, error.localizedDescription()});
        } catch (const std::system_error& error) {
            outcome.failed.push_back({disk.id, error.what()});
        }
    }
    return outcome;
}

}  // namespace ferrow
