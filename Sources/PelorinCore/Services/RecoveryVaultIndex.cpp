/*
 * Turns the vault state into JSON and back, and filters what it reads. Loading decodes the whole
 * index before it looks at the entries, so an entry with a bad name is lost alone while
 * undecodable text costs the whole index. Exceptions from reading and saving end here.
 */
#include "PelorinCore/Services/RecoveryVaultIndex.hpp"

#include <algorithm>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"

namespace pelorin {
namespace {

bool isSingleComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool isStandardizedAbsolute(std::string_view path) {
    return path.starts_with('/') && path.find('\0') == std::string_view::npos && paths::standardized(path) == path;
}

}  // namespace

void toJson(host::Json& out, const PersistedVaultState& v) {
    host::JsonObjectWriter{out}("config", v.config)("entries", v.entries);
}

void fromJson(const host::Json& in, PersistedVaultState& v) {
    host::JsonObjectReader{in}("config", v.config)("entries", v.entries);
}

// Snapshots name their copies with this and hasSafeNames rebuilds the name with it, so a changed
// format would drop every entry stored under the old one at the next load.
std::string vaultBlobName(const host::Uuid& id, std::string_view fileExtension) {
    std::string name = id.uuidString();
    if (!fileExtension.empty()) name += "." + std::string(fileExtension);
    return name;
}

bool hasSafeNames(const RecoveryVaultEntry& entry) {
    // The extension is checked by itself because the blob name is built from it: with "a/../../b"
    // the two names would still match, yet the path would leave the blobs folder.
    const bool safeExtension = entry.fileExtension.empty() || isSingleComponent(entry.fileExtension);
    return safeExtension && entry.vaultBlobName == vaultBlobName(entry.id, entry.fileExtension) &&
           isSingleComponent(entry.fileName) && isStandardizedAbsolute(entry.originalPath) &&
           isStandardizedAbsolute(entry.protectedFolderPath) &&
           std::filesystem::path(entry.originalPath).filename() == entry.fileName;
}

std::optional<PersistedVaultState> loadVaultIndex(const std::filesystem::path& indexFile) {
    PersistedVaultState state;
    try {
        const auto text = host::readFileIfExists(indexFile);
        if (!text) return std::nullopt;
        state = host::decodeJson<PersistedVaultState>(*text);
    } catch (const std::exception&) {
        try {
            host::moveAside(indexFile);
        } catch (const std::exception&) {
            // Nothing more can be done for it; the vault starts empty either way.
        }
        return std::nullopt;
    }
    // Only the loaded state is filtered; the file keeps the dropped entries until the next save.
    std::erase_if(state.entries, [](const RecoveryVaultEntry& entry) { return !hasSafeNames(entry); });
    return state;
}

void saveVaultIndex(const std::filesystem::path& indexFile, const PersistedVaultState& state) {
    try {
        // Encoding finishes before the file is touched, so a state that cannot be encoded leaves
        // the earlier index in place.
        const std::string bytes = host::encodeJson(state);
        host::writeFileAtomically(indexFile, bytes);
    } catch (const std::exception&) {
        // The vault reports no persistence failure; the next save tries again.
    }
}

}  // namespace pelorin
