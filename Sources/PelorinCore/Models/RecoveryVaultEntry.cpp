/*
 * Builds vault entries, tells whether an entry's original still exists, and gives entries their
 * JSON form and hash. Existence is asked of the file system, while the relative path is worked out
 * from the stored strings alone.
 */
#include "PelorinCore/Models/RecoveryVaultEntry.hpp"

#include <algorithm>
#include <filesystem>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Models/RescueHashing.hpp"

namespace pelorin {

RecoveryVaultEntry::RecoveryVaultEntry(host::Uuid id, std::string originalPath, std::string protectedFolderPath,
                                       std::string fileName, std::string fileExtension, RescueFileCategory category,
                                       std::string vaultBlobName, std::int64_t byteLength,
                                       std::chrono::system_clock::time_point originalModifiedAt,
                                       std::chrono::system_clock::time_point capturedAt, bool usedAPFSClone)
    : id(id),
      originalPath(std::move(originalPath)),
      protectedFolderPath(std::move(protectedFolderPath)),
      fileName(std::move(fileName)),
      fileExtension(std::move(fileExtension)),
      category(category),
      vaultBlobName(std::move(vaultBlobName)),
      byteLength(std::max<std::int64_t>(byteLength, 0)),
      originalModifiedAt(originalModifiedAt),
      capturedAt(capturedAt),
      usedAPFSClone(usedAPFSClone) {}

bool RecoveryVaultEntry::isDeletedFromOriginalPath() const {
    std::error_code error;
    // This overload reports trouble through error instead of throwing and then returns false, so a
    // path whose status cannot be read counts as deleted.
    return !std::filesystem::exists(originalPath, error);
}

std::string RecoveryVaultEntry::relativePath() const {
    // Both paths are composed first, because an accented letter can be one code point or a letter
    // plus a mark, and the byte-wise prefix test would see those as different.
    std::string folder = host::canonicallyComposed(protectedFolderPath);
    // The closing slash keeps siblings apart: /Docs must not claim /Docs2/a.txt. For
    // /Docs/sub/a.txt the prefix is 6 bytes long and sub/a.txt remains.
    if (!folder.ends_with('/')) folder += '/';
    const std::string path = host::canonicallyComposed(originalPath);
    if (path.starts_with(folder)) return path.substr(folder.size());
    // Also reached when originalPath is the folder itself, since it lacks the added slash.
    return fileName;
}

namespace {

template <class Coder, class Record>
void entryMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("originalPath", v.originalPath)("protectedFolderPath", v.protectedFolderPath)(
        "fileName", v.fileName)("fileExtension", v.fileExtension)("category", v.category)(
        "vaultBlobName", v.vaultBlobName)("byteLength", v.byteLength)("originalModifiedAt", v.originalModifiedAt)(
        "capturedAt", v.capturedAt)("usedAPFSClone", v.usedAPFSClone);
}

}  // namespace

void toJson(host::Json& out, const RecoveryVaultEntry& v) { entryMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, RecoveryVaultEntry& v) { entryMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

// capturedAt takes part, so captures of one file at different times are separate keys.
std::size_t std::hash<pelorin::RecoveryVaultEntry>::operator()(const pelorin::RecoveryVaultEntry& v) const {
    return pelorin::hashing::hashAll(v.id, v.originalPath, v.protectedFolderPath, v.fileName, v.fileExtension,
                                     v.category, v.vaultBlobName, v.byteLength, v.originalModifiedAt, v.capturedAt,
                                     v.usedAPFSClone);
}
