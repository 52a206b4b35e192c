#pragma once
// How engines start the system tools they read (the disk utility, the snapshot listing, smartctl,
// mount helpers): one seam, so tests can answer in the tools' place.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "VyraKit/System/VyraProcessResult.hpp"

namespace vyra {

class ExternalToolRunner {
public:
    virtual ~ExternalToolRunner() = default;
    virtual bool isExecutableFile(const std::filesystem::path& path) const = 0;
    // One run with the whole standard output kept. A non-zero exit status is returned; a tool that
    // cannot be started throws as the process runner does.
    virtual VyraProcessResult run(const std::filesystem::path& executable,
                                  const std::vector<std::string>& arguments) const = 0;
    // The same run started in `workingDirectory`, for a tool whose own working folder must not be the
    // caller's (one started inside a volume holds it busy). Runners that start no process ignore it.
    virtual VyraProcessResult runIn(const std::filesystem::path& workingDirectory,
                                    const std::filesystem::path& executable,
                                    const std::vector<std::string>& arguments) const {
        (void)workingDirectory;
        return run(executable, arguments);
    }

    // The process runner on the paths as given (callers map fixed tool paths with host::toolPath).
    static std::shared_ptr<const ExternalToolRunner> system();
};

}  // namespace vyra
