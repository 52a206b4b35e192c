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
    const auto output = host::resolveUserNamedOutput(path);
    if (output.kind == host::UserNamedOutput::Kind::replaceFile) {
        // An interruption lets the write finish rather than leave a half-made temporary file.
        CommandInterruption::whileCancellable([&] { host::writeUserNamedOutput(output, content); });
    } else {
        // Nothing to tidy up: an interruption ends a write that waits for a FIFO's reader at once.
        host::writeUserNamedOutput(output, content);
    }
}

}  // namespace drevon::cli
