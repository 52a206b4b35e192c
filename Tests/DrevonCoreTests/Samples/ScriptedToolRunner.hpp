#pragma once
// Answers tool runs from a script keyed by tool file name and arguments, and records every run.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DrevonCore/Engine/ExternalToolRunner.hpp"

namespace drevonsamples {

class ScriptedToolRunner final : public drevon::ExternalToolRunner {
public:
    // Key: the tool's file name, a blank and the arguments joined with blanks ("tmutil listlocalsnapshots /").
    std::map<std::string, vyra::VyraProcessResult> answers;
    std::set<std::string> missingTools;  // file names that are not executable
    mutable std::vector<std::string> runs;
    mutable std::vector<std::filesystem::path> workingDirectories;  // of each run, empty when none was asked for

    void answer(const std::string& key, std::string stdoutText, std::int32_t exitCode = 0);

    bool isExecutableFile(const std::filesystem::path& path) const override;
    // A run without an answer throws, as a tool that cannot be started does.
    vyra::VyraProcessResult run(const std::filesystem::path& executable,
                                const std::vector<std::string>& arguments) const override;
    vyra::VyraProcessResult runIn(const std::filesystem::path& workingDirectory, const std::filesystem::path& executable,
                                  const std::vector<std::string>& arguments) const override;
};

}  // namespace drevonsamples
