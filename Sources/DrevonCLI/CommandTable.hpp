#pragma once
// The command words the tool answers to and their handlers.

#include <span>
#include <string_view>

#include "DrevonCLI/CommandArguments.hpp"

namespace drevon::cli {

struct CommandEntry {
    std::string_view word;  // matched exactly, case included
    void (*handler)(const CommandArguments& args);
    // How the command is told which disk to look at, "{}" standing for the disk's name ("{}", "--reset {}");
    // empty for a command that takes no disk.
    std::string_view diskArguments = {};
};

// In the order the words are tried.
std::span<const CommandEntry> commandTable();

// The entry of a command word; none for any other word.
const CommandEntry* findCommand(std::string_view word);

}  // namespace drevon::cli
