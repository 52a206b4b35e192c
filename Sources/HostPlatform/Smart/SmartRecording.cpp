#include "HostPlatform/Smart/SmartRecording.hpp"

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace host {

std::optional<PropDictionary> readSmartRecording(const std::filesystem::path& machineRoot, std::string_view device,
                                                 std::string_view family) {
    // Backing devices of a recorded machine are disk identifiers; anything else names no file.
    if (!parseDiskAlias(device)) return std::nullopt;
    try {
        const auto text = readFileIfExists(machineRoot / "smart" / (std::string(device) + ".json"));
        if (!text) return std::nullopt;
        const auto recording = decodeJson<PropValue>(*text);
        const auto* top = recording.dictionary();
        if (top == nullptr) return std::nullopt;
        const auto member = top->find(std::string(family));
        if (member == top->end() || member->second.dictionary() == nullptr) return std::nullopt;
        return *member->second.dictionary();
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable recording answers like a device that cannot be opened
    }
}

}  // namespace host
