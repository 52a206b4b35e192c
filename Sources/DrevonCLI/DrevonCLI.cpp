#include "DrevonCLI/DrevonCLI.hpp"

#include <fmt/format.h>

#include <exception>

#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/CommandTable.hpp"
#include "DrevonCLI/UsageText.hpp"

namespace drevon::cli {
namespace {

void printUsage() { fmt::print(stdout, "{}", usageText()); }

}  // namespace

void DrevonCLI::main(const std::vector<std::string>& processArguments) {
    // First of all, so that an interruption at any moment ends the program with 128 + the signal.
    CommandInterruption::install();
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
    try {
        command->handler(CommandArguments({processArguments.begin() + 2, processArguments.end()}));
    } catch (const std::exception& error) {
        // A failure no command foresaw still ends the tool with an error line, never an abort.
        exitWithError("drevon: ", error.what());
    }
}

}  // namespace drevon::cli
