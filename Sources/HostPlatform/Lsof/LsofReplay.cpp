/*
 * Looks the last argument up in the recorded answers first and, if it has none, asks the simulated
 * machine's volume list whether that path is a mount point.
 */
#include "HostPlatform/Lsof/LsofReplay.hpp"

#include <fmt/format.h>

#include <map>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Volumes/VolumeInfoFixture.hpp"

namespace host {

ToolAnswer replayLsof(const std::filesystem::path& machineRoot, const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.back().empty()) return {"", "lsof: no file system given\n", 1};
    const auto& target = arguments.back();
    try {
        if (const auto text = readFileIfExists(machineRoot / "lsof" / "results.json")) {
            const auto answers = decodeJson<std::map<std::string, ToolAnswer>>(*text);
            if (const auto it = answers.find(target); it != answers.end()) return it->second;
        }
    } catch (const std::exception& e) {
        return {"", fmt::format("lsof: lsof/results.json of the simulated machine is unreadable: {}\n", e.what()), 1};
    }
    const auto volume = FixtureVolumeInfo(machineRoot).volumeOf(target);
    // Finding a volume is not enough, the target has to be its mount point: with one mounted at
    // /Volumes/A, /Volumes/A/docs falls through to the error.
    if (volume && volume->mountPoint == target) return {"", "", 1};
    return {"", fmt::format("lsof: not a file system: {}\n", target), 1};
}

}  // namespace host
