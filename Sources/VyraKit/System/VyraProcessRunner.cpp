/*
 * Carries one tool from launch to exit on the calling thread while a pump moves its output into a
 * buffer. The cancellation token is consulted before launch, on attaching and after exit.
 */
#include "VyraKit/System/VyraProcessRunner.hpp"

#include "VyraKit/System/BoundedBuffer.hpp"
#include "VyraKit/System/ProcessOutputPump.hpp"
#include "VyraKit/System/VyraChildProcess.hpp"

namespace vyra::VyraProcessRunner {

VyraProcessResult run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                      const std::optional<std::filesystem::path>& workingDirectory,
                      const std::optional<std::map<std::string, std::string>>& environment, bool captureFullStdout,
                      VyraProcessCancellation* cancellation, const std::function<void(const std::string&)>& onOutput) {
    if (cancellation && cancellation->isCancelled()) throw VyraProcessError::cancelled();

    BoundedBuffer buffer(captureFullStdout);
    const auto child = VyraChildProcess::launch(executable, arguments, workingDirectory, environment);
    // A cancel that came after the check above terminates the tool now.
    if (cancellation) cancellation->attach(child);

    // The pump starts before the wait: a tool that fills a pipe nobody reads would block and never
    // exit.
    ProcessOutputPump pump(child->stdoutDescriptor(), child->stderrDescriptor(), buffer, onOutput);
    const std::int32_t status = child->waitForExit();
    pump.finish();

    // A terminated tool also returns a status, so this check keeps a cancelled run from passing as
    // a result.
    if (cancellation && cancellation->isCancelled()) throw VyraProcessError::cancelled();
    return VyraProcessResult{status, buffer.takeOut(), buffer.takeErr()};
}

}  // namespace vyra::VyraProcessRunner
