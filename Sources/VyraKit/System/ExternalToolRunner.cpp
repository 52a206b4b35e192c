/*
 * Implements the tool seam with real processes: both ways of running go to the process runner with
 * full output capture and differ only in the working directory.
 */
#include "VyraKit/System/ExternalToolRunner.hpp"

#include <unistd.h>

#include <optional>
#include <system_error>

#include "VyraKit/System/VyraProcessRunner.hpp"

namespace vyra {
namespace {

class SystemToolRunner final : public ExternalToolRunner {
public:
    bool isExecutableFile(const std::filesystem::path& path) const override {
        std::error_code error;
        // Execute permission alone would also accept a folder, where it means the right to enter,
        // hence the regular file test. Its error code form makes a missing or unreadable path
        // answer false instead of throwing.
        return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
    }

    VyraProcessResult run(const std::filesystem::path& executable,
                          const std::vector<std::string>& arguments) const override {
        return VyraProcessRunner::run(executable, arguments, std::nullopt, std::nullopt, /*captureFullStdout=*/true);
    }

    VyraProcessResult runIn(const std::filesystem::path& workingDirectory, const std::filesystem::path& executable,
                            const std::vector<std::string>& arguments) const override {
        return VyraProcessRunner::run(executable, arguments, workingDirectory, std::nullopt,
                                      /*captureFullStdout=*/true);
    }
};

}  // namespace

std::shared_ptr<const ExternalToolRunner> ExternalToolRunner::system() {
    // Built on the first call and then shared; it holds no state of its own.
    static const auto runner = std::make_shared<const SystemToolRunner>();
    return runner;
}

}  // namespace vyra
