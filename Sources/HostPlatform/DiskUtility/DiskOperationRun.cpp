#include "HostPlatform/DiskUtility/DiskOperationRun.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "HostPlatform/DiskUtility/FolderMount.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

// How many "<folder> N" beside a folder in use are tried before the mount gives up.
constexpr int kFolderNumbers = 100;

struct MountFolder {
    std::string folder;
    std::optional<std::string> problem;
    bool created = false;
};

// An existing folder takes a mount when it is an empty folder left by an earlier mount: no link, nothing in
// it, and no mount point (an empty volume mounted there shows an empty folder too).
bool isFreeFolder(const std::string& folder) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)) || !fs::is_empty(folder, error) || error) return false;
    const auto mount = folderMountOf(folder);
    return mount && !mount->isMountRoot;
}

// `wanted`, or the first "<wanted> N" that can be made or is free, passing over the folders `taken` by this
// run's other mounts.
MountFolder makeMountFolder(const std::string& wanted, const std::vector<MountFolder>& taken) {
    for (int number = 0; number <= kFolderNumbers; ++number) {
        const auto folder = number == 0 ? wanted : wanted + " " + std::to_string(number);
        if (std::any_of(taken.begin(), taken.end(), [&](const MountFolder& t) { return t.folder == folder; })) continue;
        if (::mkdir(folder.c_str(), 0755) == 0) return {folder, std::nullopt, true};
        const int failure = errno;
        if (failure != EEXIST) return {folder, folder + ": " + std::strerror(failure), false};
        if (isFreeFolder(folder)) return {folder, std::nullopt, false};
    }
    return {wanted, wanted + ": " + std::strerror(ENOTEMPTY), false};
}

}  // namespace

ToolAnswer carryOutDiskOperation(const DiskOperationPlan& plan, const StepRunner& run, const MadeMountFolders& made) {
    if (plan.answer) return *plan.answer;
    auto steps = plan.steps;
    std::vector<MountFolder> folders;
    const auto failed = [&](const std::string& reason) {
        // rmdir only: it cannot take anything placed in the folder meanwhile, nor a folder in use as a mount.
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
            if (folder->created) ::rmdir(folder->folder.c_str());
        }
        return ToolAnswer{"", plan.failurePrefix + ": " + reason + "\n", 1};
    };
    for (const auto& planned : plan.mountFolders) {
        auto folder = makeMountFolder(planned.folder, folders);
        if (folder.problem) return failed(*folder.problem);
        steps.at(planned.step).arguments.back() = folder.folder;
        folders.push_back(std::move(folder));
    }
    // The mounts this run ends, as they are before it: a folder goes only with the end of the mount made on it.
    std::vector<std::optional<FolderMount>> ending;
    for (const auto& folder : plan.unmountFolders) ending.push_back(folderMountOf(folder));
    for (const auto& step : steps) {
        const auto outcome = run(step);
        if (!outcome.started || outcome.exitCode != 0) return failed(outcome.reason);
    }
    for (const auto& folder : folders) {
        const auto mount = folderMountOf(folder.folder);
        if (!mount) continue;
        if (folder.created) {
            made.add(folder.folder, *mount);
        } else {
            made.renewIfMade(folder.folder, *mount);
        }
    }
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (ending[i]) made.removeIfMade(plan.unmountFolders[i], *ending[i]);
    }
    return {plan.successMessage + "\n", "", 0};
}

}  // namespace host
