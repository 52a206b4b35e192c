#include "DrevonCLI/ExportFile.hpp"

#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "HostPlatform/UserNamedOutput.hpp"

namespace drevon::cli {

std::optional<std::string> exportPathOption(const CommandArguments& args, std::string_view option,
                                            std::string_view usageLine, std::string_view errorPrefix) {
    auto path = args.value(option);
    if (!path) return path;
    if (path->empty()) exitWithUsage(usageLine);
    try {
        host::checkUserNamedOutput(*path);
    } catch (const std::exception& error) {
        exitWithError(errorPrefix, error.what());
    }
    return path;
}

void writeExportFile(const std::string& path, std::string_view content) {
    // An interruption lets a file's write finish rather than leave a half-made temporary file, and ends the wait of
    // a device or FIFO that takes nothing. Nothing waits for a FIFO's reader to come: one that nobody reads, or that
    // stops reading, is an export error. What an interrupted run read is still exported: only an interruption that
    // comes while this write waits stops it.
    const bool interruptedBefore = CommandInterruption::isInterrupted();
    CommandInterruption::whileCancellable([&] {
        host::writeUserNamedOutput(path, content, host::invokingUserCredentials(), {.shouldStop = [interruptedBefore] {
                                       return !interruptedBefore && CommandInterruption::isInterrupted();
                                   }});
    });
}

}  // namespace drevon::cli
