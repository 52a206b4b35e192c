/*
 * Builds recoverable items, maps them to and from JSON and hashes them. One member list serves
 * both JSON directions, and the hash covers the same fields as equality.
 */
#include "PelorinCore/Models/RecoverableFileItem.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Models/RescueHashing.hpp"

namespace pelorin {

// In the initialisers the names on the inside mean the parameters, so the clamp reads the
// argument: -5 becomes 0 and 4096 stays. Strings and extents are moved from their by-value
// parameters, which spares a second copy.
RecoverableFileItem::RecoverableFileItem(host::Uuid id, std::string displayName, std::string fileExtension,
                                         RescueFileCategory category, RescueSourceKind sourceKind,
                                         std::string sourcePath, std::optional<std::string> relativeOriginalPath,
                                         std::uint64_t byteOffset, std::int64_t byteLength,
                                         std::optional<std::vector<FileByteExtent>> extents,
                                         RescueIntegrity integrity, std::optional<std::string> sha256,
                                         std::optional<std::chrono::system_clock::time_point> modifiedAt,
                                         std::string notes)
    : id(id),
      displayName(std::move(displayName)),
      fileExtension(std::move(fileExtension)),
      category(category),
      sourceKind(sourceKind),
      sourcePath(std::move(sourcePath)),
      relativeOriginalPath(std::move(relativeOriginalPath)),
      byteOffset(byteOffset),
      byteLength(std::max<std::int64_t>(byteLength, 0)),
      extents(std::move(extents)),
      integrity(integrity),
      sha256(std::move(sha256)),
      modifiedAt(modifiedAt),
      notes(std::move(notes)) {}

namespace {

// A new field belongs here and in the hash below; left out here, it would be dropped on a round
// trip without a compile error.
template <class Coder, class Record>
void itemMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("displayName", v.displayName)("fileExtension", v.fileExtension)("category", v.category)(
        "sourceKind", v.sourceKind)("sourcePath", v.sourcePath)("relativeOriginalPath", v.relativeOriginalPath)(
        "byteOffset", v.byteOffset)("byteLength", v.byteLength)("extents", v.extents)("integrity", v.integrity)(
        "sha256", v.sha256)("modifiedAt", v.modifiedAt)("notes", v.notes);
}

}  // namespace

void toJson(host::Json& out, const RecoverableFileItem& v) { itemMembers(host::JsonObjectWriter{out}, v); }

// Assigns straight into the members and bypasses the constructor, which is why the lower bound on
// byteLength does not reach decoded items.
void fromJson(const host::Json& in, RecoverableFileItem& v) { itemMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

// Absent extents contribute 0 and a present but empty list a non-zero value, in step with
// equality, which also tells them apart.
std::size_t std::hash<pelorin::RecoverableFileItem>::operator()(const pelorin::RecoverableFileItem& v) const {
    return pelorin::hashing::hashAll(v.id, v.displayName, v.fileExtension, v.category, v.sourceKind, v.sourcePath,
                                     v.relativeOriginalPath, v.byteOffset, v.byteLength, v.extents, v.integrity,
                                     v.sha256, v.modifiedAt, v.notes);
}
