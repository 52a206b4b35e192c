#include "HostPlatform/DiskUtility/FileSystemCheckers.hpp"

#include <array>


namespace host {
namespace {

// e2fsck and fsck.exfat share the fsck convention: bits 1, 2 and 4 report errors found (corrected or not);
// 8 an operational error, 16 a usage error, 32 a cancellation, 128 a library error.
CheckerFinding fsckConvention(int exitCode) {
    if (exitCode == 0) return CheckerFinding::clean;
    return (exitCode & 7) != 0 ? CheckerFinding::errorsFound : CheckerFinding::stopped;
}

// fsck.fat: 1 errors found, 2 a usage error, 6 the device could not be opened.
CheckerFinding fatTable(int exitCode) {
    switch (exitCode) {
        case 0: return CheckerFinding::clean;
        case 1: return CheckerFinding::errorsFound;
        default: return CheckerFinding::stopped;
    }
}

// The repairs: e2fsck -f asks before each change, fsck.fat -a and fsck.exfat -y make the safe ones.
const FileSystemChecker kExt{"e2fsck",
                             {"/usr/sbin/e2fsck", "/sbin/e2fsck"},
                             {"-n", "-f"},
                             {"-f"},
                             &fsckConvention,
                             &e2fsckFindings,
                             &isE2fsckReadFailure,
                             &e2fsckReadRanges,
                             "********** WARNING: Filesystem still has errors **********",
                             &isE2fsckInvalidSuperblock};
// -n alone: fsck.fat's -f would salvage chains, and fsck.exfat takes no -f at all.
const FileSystemChecker kFat{"fsck.fat",
                             {"/usr/sbin/fsck.fat", "/usr/sbin/fsck.vfat", "/sbin/fsck.fat", "/sbin/fsck.vfat"},
                             {"-n"},
                             {"-a"},
                             &fatTable,
                             &fatFindings,
                             &isFatReadFailure,
                             &fatReadRanges,
                             "",
                             nullptr,
                             &fatCountIn,
                             true};
const FileSystemChecker kExFat{"fsck.exfat",
                               {"/usr/sbin/fsck.exfat", "/sbin/fsck.exfat"},
                               {"-n"},
                               {"-y"},
                               &fsckConvention,
                               &exfatFindings,
                               &isExfatReadFailure,
                               &exfatReadRanges,
                               "",
                               nullptr,
                               &exfatCountIn};

struct TypeChecker {
    std::string_view fileSystemType;
    const FileSystemChecker* checker;
};

const std::array<TypeChecker, 6> kCheckers{{
    {"ext2", &kExt},
    {"ext3", &kExt},
    {"ext4", &kExt},
    {"vfat", &kFat},
    {"msdos", &kFat},
    {"exfat", &kExFat},
}};

}  // namespace

const FileSystemChecker* checkerFor(std::string_view fileSystemType) {
    for (const auto& entry : kCheckers) {
        if (entry.fileSystemType == fileSystemType) return entry.checker;
    }
    return nullptr;
}

std::string repairCommandText(const FileSystemChecker& checker, std::string_view device) {
    std::string text(checker.name);
    for (const auto argument : checker.repairArguments) text += " " + std::string(argument);
    return text + " " + std::string(device);
}

std::optional<ToolCommand> checkCommand(const FileSystemChecker& checker, const std::string& device,
                                        const std::function<bool(const std::string&)>& isExecutable) {
    for (const auto program : checker.programs) {
        if (!isExecutable(std::string(program))) continue;
        ToolCommand command{std::string(program), {checker.arguments.begin(), checker.arguments.end()}};
        command.arguments.push_back(device);  // absolute, so never taken for an option
        return command;
    }
    return std::nullopt;
}

}  // namespace host
