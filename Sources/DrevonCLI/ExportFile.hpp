#pragma once
// The files a user names for a command's output ("--out", "--csv-out", "--mapfile-out"): where they are
// read from the arguments and how they are written (with the invoking user's rights under sudo or pkexec, a link
// of the writer's followed, a regular file replaced atomically, a device or FIFO written in place, a missing
// folder an error and never created).

#include <optional>
#include <string>
#include <string_view>

#include "DrevonCLI/CommandArguments.hpp"

namespace drevon::cli {

// The path given to `option`, absent when the option is; an empty path ends the command with
// `usageLine` (status 2), and a path that could never be written (a missing folder, a folder the user may not
// write in, a folder or disk at the name) with the reason after `errorPrefix`, before the command does its work.
std::optional<std::string> exportPathOption(const CommandArguments& args, std::string_view option,
                                            std::string_view usageLine, std::string_view errorPrefix);

// Writes `content` to the file the user named. Throws std::exception with the reason it failed.
void writeExportFile(const std::string& path, std::string_view content);

}  // namespace drevon::cli
