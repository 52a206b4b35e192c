/*
 * Lets a test exercise code that calls the disk utility without starting a process. The test fills
 * the tables through answer() or failToLaunch(), passes the object as a DiskUtilityTool and
 * afterwards reads `runs` for the commands and their order. The joined arguments are the key
 * throughout, so their spelling and order must match exactly.
 */
#pragma once
// A disk utility that answers from a table and records every run, plus shorthands for building
// the property lists it prints.

#include <cerrno>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "FerrowCore/Engine/DiskUtilityTool.hpp"
#include "HostPlatform/PropertyList.hpp"

namespace ferrowtest {

inline host::PlistDictionary plistDict(std::initializer_list<std::pair<const std::string, host::PlistValue>> entries) {
    host::PlistDictionary dict;
    dict.entries.insert(entries.begin(), entries.end());
    return dict;
}

inline std::vector<std::uint8_t> plistBytes(const host::PlistValue& value) {
    const auto text = host::formatXmlPropertyList(value);
    return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> textBytes(std::string_view text) { return {text.begin(), text.end()}; }

class RecordingDiskUtility final : public ferrow::DiskUtilityTool {
public:
    bool available = true;
    // Mutable because run() is const in the interface yet has to record.
    mutable std::vector<std::string> runs;  // each run's arguments joined with blanks

    // `command` is the arguments joined with blanks: "info -plist disk4".
    void answer(const std::string& command, int exitCode, std::string_view out, std::string_view err = "") {
        vyra::VyraProcessResult result;
        result.exitCode = exitCode;
        result.stdout = textBytes(out);
        result.stderr = textBytes(err);
        // A later answer for the same command replaces the earlier one, so a test can change the
        // disk's state between calls.
        answers_[command] = std::move(result);
    }
    void answer(const std::string& command, const host::PlistValue& document) {
        answer(command, 0, host::formatXmlPropertyList(document));
    }
    void failToLaunch(const std::string& command) { unlaunchable_.insert(command); }

    bool isAvailable() const override { return available; }

    vyra::VyraProcessResult run(const std::vector<std::string>& arguments) const override {
        std::string command;
        for (const auto& argument : arguments) command += (command.empty() ? "" : " ") + argument;
        // Recorded before the lookup, so commands that fail to launch or have no answer are listed
        // too.
        runs.push_back(command);
        // Checked before the answers: a command marked this way keeps throwing even if an answer
        // is added later.
        if (unlaunchable_.contains(command)) throw std::system_error(ENOENT, std::generic_category(), "diskutil");
        if (const auto it = answers_.find(command); it != answers_.end()) return it->second;
        // A command without an answer looks like a missing disk, not a test error.
        vyra::VyraProcessResult missing;
        missing.exitCode = 1;
        missing.stderr = textBytes("Could not find disk");
        return missing;
    }

private:
    std::map<std::string, vyra::VyraProcessResult> answers_;
    std::set<std::string> unlaunchable_;
};

}  // namespace ferrowtest
