/*
 * Converts a snapshot record to and from JSON and hashes it. One member list serves both
 * directions, so a key changed there changes for writer and reader alike.
 */
#include "PelorinCore/Models/APFSSnapshotInfo.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Models/RescueHashing.hpp"

namespace pelorin {
namespace {

template <class Coder, class Record>
void snapshotMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("volumeMountPoint", v.volumeMountPoint)("timestampLabel", v.timestampLabel)(
        "createdAt", v.createdAt)("kindLabel", v.kindLabel);
}

}  // namespace

void toJson(host::Json& out, const APFSSnapshotInfo& v) { snapshotMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, APFSSnapshotInfo& v) { snapshotMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

// Takes in the five fields that the defaulted equality compares; a field outside that comparison
// would let equal records hash differently.
std::size_t std::hash<pelorin::APFSSnapshotInfo>::operator()(const pelorin::APFSSnapshotInfo& v) const {
    return pelorin::hashing::hashAll(v.id, v.volumeMountPoint, v.timestampLabel, v.createdAt, v.kindLabel);
}
