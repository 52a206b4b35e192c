/*
 * Provides the tool object that runs the system's disk utility, resolving its path on each call.
 */
#include "FerrowCore/Engine/DiskUtilityTool.hpp"

#include <unistd.h>

#include "HostPlatform/ToolPaths.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

namespace ferrow {
namespace {

constexpr const char* kDiskUtility = "/usr/sbin/diskutil";

class SystemDiskUtility final : public DiskUtilityTool {
public:
    bool isAvailable() const override {
        const auto path = host::toolPath(kDiskUtility);
        std::error_code error;
        // The error code keeps a missing path from throwing. The file test is needed as well,
        // because a directory can also pass the execute check.
        return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
    }

    vyra::VyraProcessResult run(const std::vector<std::string>& arguments) const override {
        return vyra::VyraProcessRunner::run(host::toolPath(kDiskUtility), arguments, std::nullopt, std::nullopt,
                                            /*captureFullStdout=*/true);
    }
};

}  // namespace

std::shared_ptr<const DiskUtilityTool> DiskUtilityTool::system() {
    // Created once on first use and shared; it holds no state, so callers cannot affect each other
    // through it.
    static const auto tool = std::make_shared<const SystemDiskUtility>();
    return tool;
}

}  // namespace ferrow
