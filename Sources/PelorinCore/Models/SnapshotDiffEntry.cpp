/*
 * Builds, stores and hashes the record of one differing file. Entries made in code pass through
 * the constructor, which corrects the size, while decoded ones are filled member by member from
 * JSON. A single member list drives both JSON directions, and a single table drives both
 * directions of the status text.
 */
#include "PelorinCore/Models/SnapshotDiffEntry.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"
#include "PelorinCore/Models/RescueHashing.hpp"

namespace pelorin {

// The size is the one argument that is adjusted: -5 becomes 0, and 120 stays 120. The strings are
// taken by value and moved into place.
SnapshotDiffEntry::SnapshotDiffEntry(host::Uuid id, std::string snapshotID, std::string relativePath,
                                     std::string snapshotFilePath, std::string liveFilePath, std::int64_t fileSize,
                                     std::optional<std::chrono::system_clock::time_point> modifiedAt,
                                     DiffStatus status, RescueFileCategory category)
    : id(id),
      snapshotID(std::move(snapshotID)),
      relativePath(std::move(relativePath)),
      snapshotFilePath(std::move(snapshotFilePath)),
      liveFilePath(std::move(liveFilePath)),
      fileSize(std::max<std::int64_t>(fileSize, 0)),
      modifiedAt(modifiedAt),
      status(status),
      category(category) {}

namespace {

// These strings are looked up again by fromRawValue, so a changed one no longer matches entries
// written with the old text.
constexpr auto statusTable = host::makeRawTable<SnapshotDiffEntry::DiffStatus, std::string_view>({
    {SnapshotDiffEntry::DiffStatus::deletedFromLive, "deletedFromLive"},
    {SnapshotDiffEntry::DiffStatus::modifiedInLive, "modifiedInLive"},
});

template <class Coder, class Record>
void diffMembers(Coder&& coder, Record& v) {
    // The reader assigns straight into the members, so the constructor's lower bound on fileSize
    // does not apply here.
    coder("id", v.id)("snapshotID", v.snapshotID)("relativePath", v.relativePath)(
        "snapshotFilePath", v.snapshotFilePath)("liveFilePath", v.liveFilePath)("fileSize", v.fileSize)(
        "modifiedAt", v.modifiedAt)("status", v.status)("category", v.category);
}

}  // namespace

std::string_view rawValue(SnapshotDiffEntry::DiffStatus status) { return statusTable.raw(status); }

std::optional<SnapshotDiffEntry::DiffStatus> fromRawValue(host::Tag<SnapshotDiffEntry::DiffStatus>,
                                                          std::string_view raw) {
    return statusTable.find(raw);
}

void toJson(host::Json& out, const SnapshotDiffEntry& v) { diffMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, SnapshotDiffEntry& v) { diffMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

std::size_t std::hash<pelorin::SnapshotDiffEntry>::operator()(const pelorin::SnapshotDiffEntry& v) const {
    // Covers the same members as the defaulted equality, so equal entries get equal hashes. A
    // member ever left out of the comparison must leave this list too, or equal entries could land
    // in different buckets.
    return pelorin::hashing::hashAll(v.id, v.snapshotID, v.relativePath, v.snapshotFilePath, v.liveFilePath,
                                     v.fileSize, v.modifiedAt, v.status, v.category);
}
