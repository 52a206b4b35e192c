// The live-activity tiles of the telemetry bus: one file per publishing application in "LiveTiles".

#include <algorithm>
#include <exception>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/SuiteFiles.hpp"
#include "VyraKit/System/VyraSuiteTelemetryBus.hpp"

namespace vyra {
namespace {

// Publishing and clearing both build the name here, so an application's new tile replaces its old
// one and clearing finds the same file.
std::string tileFileName(VyraSuiteApp app) { return lowercasedName(app) + ".json"; }

bool hasJsonExtension(const std::filesystem::path& path) {
    auto extension = path.extension().string();
    // The cast to unsigned char matters because tolower is undefined for negative values. Both
    // ".json" and ".JSON" pass.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".json";
}

}  // namespace

// Encoding comes before the write, so a tile that fails to encode leaves the application's earlier
// file as it was.
void VyraSuiteTelemetryBus::publishLiveTile(const VyraLiveActivityTile& tile, bool notifyPeers) {
    suitefiles::createPrivateFolders(liveTilesDirectory());
    std::string bytes;
    try {
        bytes = host::encodeJson(tile, host::JsonStyle::compact);
    } catch (const std::exception&) {
        return;
    }
    suitefiles::writeFile(liveTilesDirectory() / tileFileName(tile.app), bytes);
    if (notifyPeers) announceUpdate();
}

// The error code overload keeps a missing file from throwing. Peers are not notified and notice
// the removal at their next read.
void VyraSuiteTelemetryBus::clearLiveTile(VyraSuiteApp app) {
    std::error_code ignored;
    std::filesystem::remove(liveTilesDirectory() / tileFileName(app), ignored);
}

std::vector<VyraLiveActivityTile> VyraSuiteTelemetryBus::readLiveTiles(Time now, double maxAgeSeconds) const {
    std::vector<VyraLiveActivityTile> tiles;
    std::error_code ec;
    // A missing folder sets the error code at construction, so the loop never runs and the result
    // is empty.
    for (std::filesystem::directory_iterator it(liveTilesDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        if (path.filename().native().starts_with('.') || !hasJsonExtension(path)) continue;
        const auto content = suitefiles::readFile(path);
        if (!content) continue;
        try {
            auto tile = host::decodeJson<VyraLiveActivityTile>(*content);
            if (tile.isFresh(now, maxAgeSeconds)) tiles.push_back(std::move(tile));
        } catch (const std::exception&) {
        }
    }
    // Tiles with priority 5 at 10:00, 5 at 10:05 and 9 at 09:00 come out as 9, then 5 at 10:05,
    // then 5 at 10:00.
    std::stable_sort(tiles.begin(), tiles.end(), [](const VyraLiveActivityTile& a, const VyraLiveActivityTile& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.timestamp > b.timestamp;
    });
    return tiles;
}

}  // namespace vyra
