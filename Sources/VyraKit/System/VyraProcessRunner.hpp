#pragma once
// The one way the system starts external tools: synchronously, with an argument vector, bounded
// capture of the tool's output, optional streaming of it, and cancellation.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VyraKit/System/VyraProcessCancellation.hpp"
#include "VyraKit/System/VyraProcessError.hpp"
#include "VyraKit/System/VyraProcessResult.hpp"

namespace vyra::VyraProcessRunner {

// Runs the tool and blocks until it has exited (run it off the main thread). Standard input is the
// null device. A non-zero exit status is returned in `exitCode`, never raised.
//
// - `environment`: entries added to, or replacing those of, this process's environment.
// - `captureFullStdout`: keep all of standard output instead of its last 32,768 bytes.
// - `cancellation`: a token cancelled before the start starts nothing; a cancel while the tool
//   runs terminates it; either way the run throws VyraProcessError::cancelled().
// - `onOutput`: receives chunks of both streams that are valid UTF-8, on a background thread.
//
// Throws std::system_error when the tool cannot be started (missing or not executable).
VyraProcessResult run(const std::filesystem::path& executable, const std::vector<std::string>& arguments = {},
                      const std::optional<std::filesystem::path>& workingDirectory = std::nullopt,
                      const std::optional<std::map<std::string, std::string>>& environment = std::nullopt,
                      bool captureFullStdout = false, VyraProcessCancellation* cancellation = nullptr,
                      const std::function<void(const std::string&)>& onOutput = {});

}  // namespace vyra::VyraProcessRunner
