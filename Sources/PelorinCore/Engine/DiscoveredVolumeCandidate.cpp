/*
 * Converts a volume candidate to and from JSON through one shared member list, and hashes it for
 * use in unordered containers.
 */
#include "PelorinCore/Engine/DiscoveredVolumeCandidate.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Models/RescueHashing.hpp"

namespace pelorin {
namespace {

template <class Coder, class Record>
void candidateMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("fileSystem", v.fileSystem)("label", v.label)("byteOffset", v.byteOffset)(
        "estimatedBytes", v.estimatedBytes)("status", v.status)("notes", v.notes);
}

}  // namespace

void toJson(host::Json& out, const DiscoveredVolumeCandidate& v) { candidateMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, DiscoveredVolumeCandidate& v) { candidateMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

// Covers the same seven members that the defaulted equality compares; a member hashed here but
// left out of equality would let equal candidates hash differently.
std::size_t std::hash<pelorin::DiscoveredVolumeCandidate>::operator()(
    const pelorin::DiscoveredVolumeCandidate& v) const {
    return pelorin::hashing::hashAll(v.id, v.fileSystem, v.label, v.byteOffset, v.estimatedBytes, v.status, v.notes);
}
