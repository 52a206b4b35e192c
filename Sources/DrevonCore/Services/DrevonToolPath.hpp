#pragma once
// The path copied commands name the command-line tool by, so that a shell runs them as they were copied: no PATH
// of a user's need hold the tool.

#include <filesystem>
#include <string>

namespace drevon {

// For a program running from `runningProgram` (links resolved) that was started as `startedAs` (its first argument:
// a path, or a name looked up on `searchPath`): the "drevon" beside the path it was started as, where that is the
// tool beside the running program (the installed link, /usr/local/bin/drevon); else the tool beside the running
// program (the bundle's); else the first on `searchPath`; else the bare name.
std::filesystem::path drevonToolPath(const std::filesystem::path& runningProgram, const std::string& startedAs,
                                     const std::string& searchPath);

// The same for this process, as it runs now.
std::filesystem::path drevonToolPath();

}  // namespace drevon
