#include "DrevonCLI/DrevonCLI.hpp"

#include <fmt/format.h>

#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/CommandTable.hpp"
#include "DrevonCLI/UsageText.hpp"

namespace drevon::cli {
namespace {

void printUsage() { fmt::print(stdout, "{}", usageText()); }

}  // namespace

void DrevonCLI::main(const std::vector<std::string>& processArguments) {
    if (processArguments.size() < 2) {
        printUsage();
        exitWithStatus(0);
    }
    const std::string& word = processArguments[1];
    if (word == "--version" || word == "-v" || word == "version") {
        printLine("drevon " + resolveBundledVersion(processArguments.front()));
        return;
    }
    if (word == "--help" || word == "-h" || word == "help") {
        printUsage();
        return;
    }
    const auto* command = findCommand(word);
    if (command == nullptr) {
        printErrorLine("Unknown command: " + word);
        printUsage();
        exitWithStatus(2);
    }
    CommandInterruption::install();
    command->handler(CommandArguments({processArguments.begin() + 2, processArguments.end()}));
}

}  // namespace drevon::cli
