#pragma once
// The forms of the tool's commands as its own command table and usage lines offer them, so a test over every form
// takes in a new command or export by itself.

#include <optional>
#include <string>
#include <vector>

#include "DrevonCLI/CommandTable.hpp"

namespace clitest {

// One way to run the tool: its arguments, and the file it exports to (read as the form) when it exports.
struct Form {
    std::vector<std::string> arguments;
    std::string exportExtension;
};

// The words of a line, split at spaces.
std::vector<std::string> wordsOf(const std::string& line);

// The usage line of a command; an alias (a word of the table with another's handler and no line of its own) has
// the line of the command it stands for, with its own word. None for a command the usage does not describe.
std::optional<std::vector<std::string>> usageOf(const drevon::cli::CommandEntry& entry);

// The forms of every command in the tool's table, as its usage line offers them: the command alone when it needs
// neither a target nor a file to export to, with --json when it offers it, each export it offers, and, for a
// command that takes a disk but does not need one, the same with `disk` named as the table says.
std::vector<Form> formsOfTheTool(const std::string& disk);

}  // namespace clitest
