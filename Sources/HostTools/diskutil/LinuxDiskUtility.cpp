#include "LinuxDiskUtility.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "HostPlatform/DiskUtility/DiskOperationPlan.hpp"
#include "HostPlatform/DiskUtility/DiskOperationRun.hpp"
#include "HostPlatform/DiskUtility/DiskContentNames.hpp"
#include "HostPlatform/DiskUtility/DeviceRangeReads.hpp"
#include "HostPlatform/DiskUtility/DiskUtilityDocuments.hpp"
#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"
#include "HostPlatform/DiskUtility/KernelReadErrors.hpp"
#include "HostPlatform/Devices/NodeReadAdvice.hpp"
#include "HostPlatform/DiskUtility/VolumeVerification.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Linux/CommandProbeWait.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/Linux/BlockReport.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "RunDeadline.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

namespace diskutil {
namespace {

namespace fs = std::filesystem;

struct DiskView {
    host::DiskAliasTable aliases;
    host::LinuxDiskCatalog catalog;
};

struct Finished {
    bool started = false;
    vyra::VyraProcessResult result;
    std::string launchError;
};

Finished runTool(const host::ToolCommand& command, vyra::VyraProcessCancellation* cancellation = nullptr) {
    try {
        return {true, vyra::VyraProcessRunner::run(command.executable, command.arguments, std::nullopt, std::nullopt,
                                                   true, cancellation),
                ""};
    } catch (const std::exception& e) {
        return {false, {}, e.what()};
    }
}

bool isExecutable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// `wait`: none for a listing, which waits, and shows disk images or not, as the command that runs it was told.
// A command about one disk sees every disk.
DiskView lookAtDisks(const std::optional<host::ProbeWait>& wait = std::nullopt) {
    host::DiskLook look({}, std::nullopt,
                        wait ? std::optional(host::ImageReading::everything) : std::nullopt);
    DiskView view;
    view.aliases = look.aliases();
    // udev's records, and what udev has no record of from the disks themselves, each probed once per attach.
    // (lsblk is not asked: without udev it would read every disk again at each listing.)
    const auto report = host::readBlockReport(
        look.root(), look.scan(),
        host::DiskContentStore::forThisUser(look.root(), wait.value_or(host::commandProbeWait(view.aliases))));
    view.catalog = host::buildLinuxDiskCatalog(look.scan(), view.aliases, report, look.mounts(), host::statFileSystem);
    return view;
}

// The reason a step failed, in its own words.
std::string reasonOf(const Finished& finished) {
    if (!finished.started) return finished.launchError;
    auto reason = host::trimmedText(finished.result.stderrString());
    if (reason.empty()) reason = host::trimmedText(finished.result.stdoutString());
    if (reason.empty()) reason = "exit status " + std::to_string(finished.result.exitCode);
    return reason;
}

// Why `path` cannot be opened for reading, when the system refuses it; empty otherwise. Root refused is
// refused by the system itself (a sandbox, a locked device), and running as root would change nothing.
std::string readRefusal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        ::close(fd);
        return "";
    }
    if (errno == EBUSY) return "the volume is mounted and in use";
    if (errno != EACCES && errno != EPERM) return "";
    return ::geteuid() == 0 ? "the system refused the device" : "permission denied; " + host::readAdviceFor(path);
}

// Where a file system's signature is looked for: its boot sector and the superblocks after it.
constexpr std::uint64_t kFirstSectorsBytes = 64 * 1024;

// How long a checker may take: a healthy volume's records are read in far less, whatever its size, and a crafted
// one (a chain through every cluster) is not read for ever.
std::chrono::seconds checkerTimeLimit(std::uint64_t volumeBytes) {
    constexpr std::chrono::seconds kLeast{20};
    constexpr std::uint64_t kBytesPerSecond = 64ULL << 20;
    return kLeast + std::chrono::seconds(volumeBytes / kBytesPerSecond);
}

// `kernelNames`: the devices whose failed reads the kernel logs while the check reads the target.
host::ToolAnswer verify(const host::VerifyTarget& target, std::vector<std::string> kernelNames = {}) {
    // Nothing recognised on a device this user may not read says nothing of what it holds.
    if (target.fileSystemType.empty() && target.partitionTableType.empty()) {
        if (const auto refusal = readRefusal(target.path); !refusal.empty()) return host::notOpenedAnswer(target, refusal);
        // Nor does a start the medium fails to give: a boot sector that cannot be read is no missing file system.
        if (const auto failed = host::firstFailedRead(target.path, {0, kFirstSectorsBytes})) {
            return host::unreadableMediumAnswer(target, "reading its first sectors failed at " + *failed);
        }
    }
    const auto plan = host::planVerification(target, isExecutable);
    if (!plan.command) return plan.refusal;
    const host::KernelReadErrorWatch kernelLog(std::move(kernelNames));
    Finished finished;
    std::optional<std::chrono::seconds> limitPassed;
    {
        RunDeadline deadline(checkerTimeLimit(host::recordDeviceAt(target.path).size));
        finished = runTool(*plan.command, &deadline.cancellation());
        if (deadline.passed()) limitPassed = deadline.limit();
    }
    if (limitPassed) {
        return host::notCheckedAnswer(target.volumeName, fs::path(plan.command->executable).filename().string() +
                                                             " did not finish within " +
                                                             std::to_string(limitPassed->count()) + " s");
    }
    if (!finished.started) {
        return host::notCheckedAnswer(target.volumeName,
                                      "the file system check could not be started: " + finished.launchError);
    }
    const auto& result = finished.result;
    // Whether the device refused the run is asked only of a run that stopped without looking.
    const auto refusal = host::answerMayNameDeviceRefusal(target, plan.kind, result.exitCode) ? readRefusal(target.path)
                                                                                             : std::string();
    if (plan.kind == host::VerifyPlan::Kind::recordedState) {
        return host::recordedStateAnswer(target, *plan.command, result.exitCode, result.stdoutString(),
                                         result.stderrString(), refusal);
    }
    host::MediumReads medium;
    medium.deviceRefusal = refusal;
    medium.kernelLogWatched = kernelLog.watching();
    medium.kernelReadError = kernelLog.firstReadError().value_or("");
    medium.firstFailure = [&](const std::vector<host::DeviceByteRange>& ranges) {
        return host::firstFailedReadAround(target.path, ranges);
    };
    medium.readRecords = [&](host::RecordScope scope) {
        return host::readFileSystemRecords(target.fileSystemType, host::recordDeviceAt(target.path), scope);
    };
    return host::verificationAnswer(target, *plan.command, result.exitCode, result.stdoutString(),
                                    result.stderrString(), medium);
}

// A regular file (not a link) given as a disk image; relative paths are taken from the working folder.
std::optional<fs::path> imageFile(const std::string& target) {
    std::error_code error;
    const auto path = fs::absolute(target, error).lexically_normal();
    if (error || !fs::is_regular_file(fs::symlink_status(path, error))) return std::nullopt;
    return path;
}

// blkid's value of `key` in its export form ("TYPE=ext4"); empty when it has none.
std::string exportedValue(const std::string& exported, std::string_view key) {
    for (const auto line : host::splitAtLineBreaks(exported)) {
        if (line.starts_with(key) && line.substr(key.size()).starts_with('=')) {
            return host::trimmedText(line.substr(key.size() + 1));
        }
    }
    return "";
}

host::ToolAnswer verifyImage(const fs::path& image) {
    host::VerifyTarget target{image.string(), host::withControlCharactersReplaced(image.filename().string()),
                              image.string(), ""};
    const auto probed = runTool({"/usr/sbin/blkid", {"-p", "-o", "export", image.string()}});
    if (probed.started && probed.result.exitCode == 0) {
        target.fileSystemType = exportedValue(probed.result.stdoutString(), "TYPE");
        target.partitionTableType = exportedValue(probed.result.stdoutString(), "PTTYPE");
    }
    return verify(target);
}

// A partition as a verification names it: "disk4s1 (archive, Linux ext4)".
std::string partitionShown(const host::CatalogVolume& partition) {
    std::string about = partition.label;
    if (!partition.fileSystemType.empty()) {
        const auto name = host::fileSystemNames(partition.fileSystemType, partition.fileSystemVersion).name;
        about += (about.empty() ? "" : ", ") + name;
    }
    return about.empty() ? partition.identifier : partition.identifier + " (" + about + ")";
}

host::ToolAnswer verifyVolume(const host::CatalogMatch& match) {
    const auto& volume = *match.volume;
    const auto name = volume.label.empty() ? volume.identifier : volume.label;
    if (!volume.hasOwnNode) {
        return host::notCheckedAnswer(name, "the kernel made no device of " + volume.identifier +
                                                " (attach the disk with partition scanning)");
    }
    host::VerifyTarget target{volume.identifier, name, volume.devicePath(), volume.fileSystemType,
                              volume.mountedReadWrite};
    // A partition's failed reads are also logged under its disk's name.
    std::vector<std::string> kernelNames{volume.kernelName};
    if (&volume == &match.disk->whole) {
        target.partitionTableType = match.disk->partitionTableType;
        // Only partitions the kernel made a device of can be verified by name; a table read without partition
        // scanning names none, and the answer then says how to attach the disk so that it does.
        const auto& partitions = match.disk->partitions;
        const bool namable = std::all_of(partitions.begin(), partitions.end(),
                                         [](const auto& partition) { return partition.hasOwnNode; });
        if (namable) {
            target.partitions.emplace();
            for (const auto& partition : partitions) target.partitions->push_back(partitionShown(partition));
        }
    } else {
        kernelNames.push_back(match.disk->kernelName);
    }
    return verify(target, std::move(kernelNames));
}

// An identifier or a kernel device name, with or without /dev/.
bool isDiskName(const std::string& target) {
    const auto name = host::withoutDevicePrefix(target);
    return host::matchesDiskIdentifierPattern(name) || host::isDiskKernelName(name) ||
           host::splitPartitionKernelName(name).has_value();
}

// The drive's own S.M.A.R.T. verdict, as the registry read it from the drive; none when nothing could be read
// (no privileges, a USB bridge, a disk image).
std::optional<std::string> smartStatusOf(const std::string& wholeDisk) {
    const auto registry = host::readIORegistry();
    for (auto entry = registry.matchingBSDName(wholeDisk); entry; entry = registry.parent(*entry)) {
        if (const auto* value = registry.property(*entry, "SMART Status"); value != nullptr && value->text() != nullptr) {
            return *value->text();
        }
    }
    return std::nullopt;
}

host::DiskVerb diskVerbOf(host::DiskUtilityVerb verb) {
    switch (verb) {
        case host::DiskUtilityVerb::mount: return host::DiskVerb::mount;
        case host::DiskUtilityVerb::unmount: return host::DiskVerb::unmount;
        case host::DiskUtilityVerb::unmountDisk: return host::DiskVerb::unmountDisk;
        case host::DiskUtilityVerb::mountDisk: return host::DiskVerb::mountDisk;
        default: return host::DiskVerb::eject;
    }
}

}  // namespace

host::ToolAnswer runOnLinux(const host::DiskUtilityCommand& command) {
    using host::DiskUtilityVerb;
    if (command.verb == DiskUtilityVerb::apfsListPlist) {
        return {host::formatXmlPropertyList(host::apfsListDocument()), "", 0};
    }
    // An image file is checked as it is; nothing of the machine's disks is looked at. A disk name wins over a
    // file of the same name in the working folder.
    const auto& target = command.target;
    if (command.verb == DiskUtilityVerb::verifyVolume && !isDiskName(target) && !target.starts_with("/dev/")) {
        if (const auto image = imageFile(target)) return verifyImage(*image);
    }
    // Anything that is no disk name and no absolute path (a mount point) is refused before the machine is looked at.
    const bool needsTarget = command.verb != DiskUtilityVerb::list && command.verb != DiskUtilityVerb::listPlist;
    if (needsTarget && !isDiskName(target) && !target.starts_with('/')) return host::unknownDiskAnswer(target);
    // A command about one disk tells its own looks (the registry's too) and the programs it runs so: none of them
    // waits for another disk's probe.
    if (needsTarget) host::waitForOneDisk(host::withoutDevicePrefix(target));
    // A listing waits briefly for the probes of the disks, whoever runs them. A command about one disk waits for
    // that disk's probe alone, so that it acts on what the disk holds.
    auto view = lookAtDisks(needsTarget ? std::optional(host::ProbeWait{std::chrono::milliseconds(0), {}})
                                        : std::nullopt);
    switch (command.verb) {
        case DiskUtilityVerb::list:
            return {host::aliasTableText(view.catalog, view.aliases), "", 0};
        case DiskUtilityVerb::listPlist:
            return {host::formatXmlPropertyList(host::diskListDocument(view.catalog)), "", 0};
        default:
            break;
    }
    auto match = view.catalog.find(target, view.aliases);
    // A partition the kernel did not make is known once its disk was probed: a command naming one waits for that
    // disk's probe.
    auto probed = match;
    if (const auto name = host::parseDiskAlias(host::withoutDevicePrefix(target)); !probed && name && name->partition) {
        probed = view.catalog.find(host::DiskAliasName{name->disk, std::nullopt}.text(), view.aliases);
    }
    if (probed && (probed->disk->contentState == host::DiskContentState::notYetProbed ||
                   probed->volume->contentState == host::DiskContentState::notYetProbed)) {
        // Until the command's one deadline: a program of the same command that waited for this probe before
        // (the name check of a verify) leaves this one no time to wait again.
        auto wait = host::ProbeWait{host::ProbeWait{}.limit, probed->disk->kernelName};
        wait.until = host::commandProbeWait(view.aliases).until;
        view = lookAtDisks(wait);
        match = view.catalog.find(target, view.aliases);
    }
    if (!match) return host::unknownDiskAnswer(target);
    switch (command.verb) {
        case DiskUtilityVerb::infoPlist: {
            const auto verdict = smartStatusOf(match->disk->identifier);
            return {host::formatXmlPropertyList(host::diskInfoDocument(*match->disk, *match->volume, verdict)), "", 0};
        }
        case DiskUtilityVerb::verifyVolume:
            return verifyVolume(*match);
        default: {
            const host::DiskHelperTools tools{isExecutable("/usr/bin/udisksctl"), isExecutable("/usr/bin/eject")};
            return host::carryOutDiskOperation(host::planDiskOperation(diskVerbOf(command.verb), *match, tools),
                                               [](const host::ToolCommand& step) {
                                                   const auto finished = runTool(step);
                                                   return host::StepOutcome{finished.started,
                                                                            finished.result.exitCode,
                                                                            reasonOf(finished)};
                                               },
                                               host::MadeMountFolders(host::MadeMountFolders::defaultRecord()));
        }
    }
}

}  // namespace diskutil
