/*
 * Reads and writes the settings file and turns failures into defaults or false. Loading and saving
 * share readSettings, so both agree on what counts as a damaged file.
 */
#include "PelorinCore/Services/RescueSettingsStore.hpp"

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Services/PelorinSupportFolder.hpp"

namespace pelorin {
namespace {

// Absent when the file is missing; throws when it is there but unreadable or undecodable.
std::optional<PelorinSettings> readSettings(const std::filesystem::path& file) {
    const auto text = host::readFileIfExists(file);
    if (!text) return std::nullopt;
    return host::decodeJson<PelorinSettings>(*text);
}

}  // namespace

RescueSettingsStore::RescueSettingsStore(const std::optional<std::filesystem::path>& baseDirectory)
    : fileURL_((baseDirectory ? *baseDirectory : pelorinSupportFolder()) / "settings.json") {}

PelorinSettings RescueSettingsStore::load() const {
    try {
        return readSettings(fileURL_).value_or(PelorinSettings{});
    } catch (const std::exception&) {
        return PelorinSettings{};
    }
}

bool RescueSettingsStore::save(const PelorinSettings& settings) const {
    try {
        // Encoded first, so settings that cannot be encoded leave the existing file where it is.
        std::string bytes = host::encodeJson(settings);
        try {
            // A trial read whose result is dropped; a missing file does not throw, so nothing is
            // moved then.
            readSettings(fileURL_);
        } catch (const std::exception&) {
            // If the move fails, the outer handler returns false and the damaged file is not
            // overwritten.
            host::moveAside(fileURL_);
        }
        host::writeFileAtomically(fileURL_, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pelorin
