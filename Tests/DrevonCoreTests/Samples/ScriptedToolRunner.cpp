/*
 * Stands in for real command-line tools. A test stores results with answer, the code under test
 * calls run or runIn, and both build a key from the tool's file name and arguments, record it and
 * look it up. Directories in the executable's path are ignored.
 */
#include "DrevonCoreTests/Samples/ScriptedToolRunner.hpp"

#include <system_error>

namespace drevonsamples {

void ScriptedToolRunner::answer(const std::string& key, std::string stdoutText, std::int32_t exitCode) {
    vyra::VyraProcessResult result;
    result.exitCode = exitCode;
    result.stdout.assign(stdoutText.begin(), stdoutText.end());
    // A second answer for the same key replaces the first.
    answers[key] = std::move(result);
}

bool ScriptedToolRunner::isExecutableFile(const std::filesystem::path& path) const {
    return !missingTools.contains(path.filename().string());
}

vyra::VyraProcessResult ScriptedToolRunner::run(const std::filesystem::path& executable,
                                                const std::vector<std::string>& arguments) const {
    std::string key = executable.filename().string();
    for (const auto& argument : arguments) key += " " + argument;
    // Recorded before the lookup, so a run that throws is still in the list.
    runs.push_back(key);
    // Keeps both lists the same length. After runIn has added its directory the sizes already
    // match and nothing happens; a direct run is one short and gets an empty path.
    if (workingDirectories.size() < runs.size()) workingDirectories.emplace_back();
    const auto found = answers.find(key);
    if (found == answers.end()) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
    return found->second;
}

vyra::VyraProcessResult ScriptedToolRunner::runIn(const std::filesystem::path& workingDirectory,
                                                  const std::filesystem::path& executable,
                                                  const std::vector<std::string>& arguments) const {
    workingDirectories.push_back(workingDirectory);
    return run(executable, arguments);
}

}  // namespace drevonsamples
