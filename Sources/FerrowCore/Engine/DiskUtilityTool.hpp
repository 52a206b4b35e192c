#pragma once
// How the disk engines reach the disk utility. The system's tool is found anew on every use (the
// host may have switched to a simulated machine); tests hand in a stand-in of their own.

#include <memory>
#include <string>
#include <vector>

#include "VyraKit/System/VyraProcessResult.hpp"

namespace ferrow {

class DiskUtilityTool {
public:
    virtual ~DiskUtilityTool() = default;
    // Whether the tool is an executable file; nothing is run when it is not.
    virtual bool isAvailable() const = 0;
    // One run with full capture of standard output. A non-zero exit status is returned; a tool
    // that cannot be started throws as the runner does.
    virtual vyra::VyraProcessResult run(const std::vector<std::string>& arguments) const = 0;

    // "/usr/sbin/diskutil" through the host's tool paths and the external-tool runner.
    static std::shared_ptr<const DiskUtilityTool> system();
};

}  // namespace ferrow
