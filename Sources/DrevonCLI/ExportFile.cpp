#include "DrevonCLI/ExportFile.hpp"

#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "HostPlatform/UserNamedOutput.hpp"

namespace drevon::cli {

std::optional<std::string> exportPathOption(const CommandArguments& args, std::string_view option,
                                            std::string_view usageLine) {
    auto path = args.value(option);
    if (path && path->empty()) exitWithUsage(usageLine);
    return path;
}

void writeExportFile(const std::string& path, std::string_view content) {
    // An interruption lets the write finish rather than leave a half-made temporary file. Nothing waits for a
    // FIFO's reader to come: one that nobody reads is an export error.
    CommandInterruption::whileCancellable([&] { host::writeUserNamedOutput(path, content); });
}

}  // namespace drevon::cli
