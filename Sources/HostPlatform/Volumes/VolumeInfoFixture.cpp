/*
 * Answers volume questions from the simulated machine's volumes.json, an object keyed by mount
 * point. Each query reads and decodes the file again, so an edit shows at the next one, and then
 * picks the longest recorded mount point that contains the path. A missing or undecodable file
 * gives no volume, as does a path outside the recorded mount points.
 */
#include "HostPlatform/Volumes/VolumeInfoFixture.hpp"

#include <map>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"

namespace host {
namespace {

// How a volume is recorded: the values without the mount point, which is the key.
struct RecordedVolume {
    std::int64_t capacityBytes = 0;
    std::int64_t availableBytes = 0;
    std::int64_t importantAvailableBytes = 0;
    bool readOnly = false;
    bool internal = false;
    std::string fileSystemType;
};

void toJson(Json& out, const RecordedVolume& value) {
    JsonObjectWriter{out}("capacityBytes", value.capacityBytes)("availableBytes", value.availableBytes)(
        "importantAvailableBytes", value.importantAvailableBytes)("readOnly", value.readOnly)(
        "internal", value.internal)("fileSystemType", value.fileSystemType);
}

void fromJson(const Json& in, RecordedVolume& value) {
    JsonObjectReader{in}("capacityBytes", value.capacityBytes)("availableBytes", value.availableBytes)(
        "importantAvailableBytes", value.importantAvailableBytes)("readOnly", value.readOnly)(
        "internal", value.internal)("fileSystemType", value.fileSystemType);
}

}  // namespace

FixtureVolumeInfo::FixtureVolumeInfo(std::filesystem::path machineRoot) : root_(std::move(machineRoot)) {}

std::optional<VolumeInfo> FixtureVolumeInfo::volumeOf(const std::filesystem::path& path) {
    std::map<std::string, RecordedVolume> volumes;
    try {
        const auto text = readFileIfExists(root_ / "volumes.json");
        if (!text) return std::nullopt;
        volumes = decodeJson<std::map<std::string, RecordedVolume>>(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Normalised as text alone: "/Volumes/A/../B" becomes "/Volumes/B", but links are not followed
    // and a relative path stays relative.
    const auto wanted = path.lexically_normal().string();
    const std::pair<const std::string, RecordedVolume>* best = nullptr;
    for (const auto& entry : volumes) {
        // The deepest mount point wins, whatever the map's order: when "/" and "/Volumes/Card"
        // both contain the path, 13 characters beat 1.
        if (pathIsInside(wanted, entry.first) && (best == nullptr || entry.first.size() > best->first.size())) {
            best = &entry;
        }
    }
    if (best == nullptr) return std::nullopt;
    // Refers into the local map, so its values are copied into the result before the map goes.
    const auto& v = best->second;
    // A recorded machine keeps no disk under its volumes.
    return VolumeInfo{best->first, v.capacityBytes,  v.availableBytes, v.importantAvailableBytes,
                      v.readOnly,  v.internal,       v.fileSystemType, ""};
}

}  // namespace host
