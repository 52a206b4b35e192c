#include "HostPlatform/DiskUtility/DiskOperationRun.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

struct MountFolder {
    std::optional<std::string> problem;
    bool created = false;
};

MountFolder makeMountFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0755) == 0) return {std::nullopt, true};
    const int failure = errno;
    std::error_code error;
    // An empty folder left by an earlier mount is used again; a link or a folder with content is not.
    if (failure == EEXIST && fs::is_directory(fs::symlink_status(folder, error)) && fs::is_empty(folder, error)) {
        return {};
    }
    return {folder + ": " + std::strerror(failure == EEXIST ? ENOTEMPTY : failure), false};
}

}  // namespace

ToolAnswer carryOutDiskOperation(const DiskOperationPlan& plan, const StepRunner& run, const MadeMountFolders& made) {
    if (plan.answer) return *plan.answer;
    std::vector<std::string> created;
    const auto failed = [&](const std::string& reason) {
        // rmdir only: it cannot take anything placed in the folder meanwhile, nor a folder in use as a mount.
        for (auto folder = created.rbegin(); folder != created.rend(); ++folder) ::rmdir(folder->c_str());
        return ToolAnswer{"", plan.failurePrefix + ": " + reason + "\n", 1};
    };
    for (const auto& folder : plan.mountFolders) {
        const auto made = makeMountFolder(folder);
        if (made.problem) return failed(*made.problem);
        if (made.created) created.push_back(folder);
    }
    for (const auto& step : plan.steps) {
        const auto outcome = run(step);
        if (!outcome.started || outcome.exitCode != 0) return failed(outcome.reason);
    }
    for (const auto& folder : created) made.add(folder);
    for (const auto& folder : plan.unmountFolders) made.removeIfMade(folder);
    return {plan.successMessage + "\n", "", 0};
}

}  // namespace host
