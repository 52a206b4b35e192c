/*
 * Converts a slice to and from JSON through a single member list, so that writing and reading
 * cannot come to differ in keys or order.
 */
#include "PelorinCore/Engine/DiscoveredPartitionSlice.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace pelorin {
namespace {

template <class Coder, class Record>
void sliceMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("scheme", v.scheme)("name", v.name)("byteOffset", v.byteOffset)("byteLength", v.byteLength);
}

}  // namespace

void toJson(host::Json& out, const DiscoveredPartitionSlice& v) { sliceMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, DiscoveredPartitionSlice& v) { sliceMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin
