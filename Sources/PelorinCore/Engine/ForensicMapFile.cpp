/*
 * Saves and loads the JSON record of a forensic image's unreadable ranges, turning a missing,
 * undecodable or out-of-range map into one kind of error on reading and reporting no failure on
 * writing.
 */
#include "PelorinCore/Engine/ForensicMapFile.hpp"

#include <exception>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Models/ForensicCloneError.hpp"

namespace pelorin::ForensicMapFile {
namespace {

bool rangesLieInsideTheImage(const ForensicImageMap& map) {
    for (const auto& range : map.badRanges) {
        // The subtraction cannot wrap once the offset has passed the first test, whereas offset +
        // length could. With 1000 bytes in total, offset 900 passes with length 100 and fails with
        // 101.
        if (range.offset > map.totalBytes || range.length > map.totalBytes - range.offset) return false;
    }
    return true;
}

}  // namespace

std::string pathFor(const std::string& imagePath) { return imagePath + ".pelorin.map.json"; }

ForensicImageMap read(const std::string& mapPath) {
    const auto invalid = [&] { return ForensicCloneError(ForensicCloneError::InvalidMapFile{mapPath}); };
    ForensicImageMap map;
    try {
        const auto text = host::readFileIfExists(mapPath);
        if (!text) throw invalid();
        map = host::decodeJson<ForensicImageMap>(*text);
    } catch (const ForensicCloneError&) {
        // The error for a missing file already names the map, so it goes on unchanged.
        throw;
    } catch (const std::exception&) {
        throw invalid();
    }
    if (!rangesLieInsideTheImage(map)) throw invalid();
    return map;
}

void writeBesideImage(const ForensicImageMap& map) {
    try {
        host::writeFileAtomically(pathFor(map.outputImagePath), host::encodeJson(map, host::JsonStyle::pretty));
    } catch (const std::exception&) {
        // The image itself is complete; the caller still gets the map as the return value.
    }
}

}  // namespace pelorin::ForensicMapFile
